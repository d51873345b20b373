/**
 * Making the archive: the loader's classes and the application's entries
 * sealed into blobs, the salt, and the check that an archive packed before
 * opens with the key file.
 */
package vrelrt.packer.archive;
