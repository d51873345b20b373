/**
 * The application as the vendor hands it over: its main jar, the class
 * path its Class-Path names in the runtime's order, each jar's entries and
 * the manifest attributes the archive must carry or cannot honour.
 */
package vrelrt.packer.application;
