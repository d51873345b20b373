/**
 * What every part of the packer uses: its one-line failures and warnings,
 * the system's reasons, digests and bounded reads.
 */
package vrelrt.packer.base;
