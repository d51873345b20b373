/**
 * The archive's format, the one home of what the packer writes and the
 * loader reads: the entry names and limits of its zip, its plain header,
 * its sealed index (read by {@link vrelrt.loader.format.ArchiveIndex},
 * written by {@link vrelrt.loader.format.IndexWriter}) and entry times.
 * Reading trusts no size the file declares.
 */
package vrelrt.loader.format;
