/**
 * The launcher's image: the template the build made, its settings record
 * filled with the archive's digests and the masked key fields, its icon
 * and its checksum.
 */
package vrelrt.packer.launcher;
