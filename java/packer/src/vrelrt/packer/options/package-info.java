/**
 * The packers' command line: one table of options, from which the parser,
 * the help text and the README's usage are made.
 */
package vrelrt.packer.options;
