/**
 * The loader's own primitives, which need nothing of the runtime's security
 * providers: AES (FIPS 197), SHA-256 and HMAC-SHA256 over keyed states, and
 * PBKDF2-HMAC-SHA256. Pure functions over arrays the caller may clear.
 */
package vrelrt.loader.crypto;
