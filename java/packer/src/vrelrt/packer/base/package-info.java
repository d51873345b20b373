/**
 * What every part of the packer uses: its one-line failures and warnings,
 * the system's reasons, digests, bounded reads and class files' constant
 * pools.
 */
package vrelrt.packer.base;
