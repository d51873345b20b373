/**
 * Opening the archive's blobs: the blob cipher checks each blob's tag and
 * decrypts it, first with the loader's own primitives, then with the
 * runtime's own providers (SUN, SunJCE), found by what they are, never by
 * their place in the runtime's list. Nothing here asks that list for
 * anything.
 */
package vrelrt.loader.cipher;
