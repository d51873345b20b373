/**
 * The application's jars as the archive holds them: each sealed jar's
 * entries, multi-release versions, manifest, signers and code sources, and
 * its entries' bytes, opened from their blobs on every request.
 */
package vrelrt.loader.jar;
