/**
 * The vendor's key file: reading one, and writing a new one.
 */
package vrelrt.packer.keys;
