/**
 * The two packers' entries (packer.jar writes an archive, vrel-pack.jar a
 * shipment folder) and what one command line asks them for, done in the
 * one order that checks every input before anything is written.
 */
package vrelrt.packer;
