/**
 * What a run wrote, for a build pipeline to read: the JSON of --summary.
 */
package vrelrt.packer.summary;
