/**
 * What the packer warns of in the application's code, read from each
 * class's constant pool: code that opens its own jar as a file, fonts made
 * from streams.
 */
package vrelrt.packer.scan;
