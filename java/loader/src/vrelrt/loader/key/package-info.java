/**
 * The key: the four fields of the key block and of the vendor's key file
 * (their lines, the rule each field must keep, the settings they make), and
 * the keys derived from the password, which lives only until then.
 */
package vrelrt.loader.key;
