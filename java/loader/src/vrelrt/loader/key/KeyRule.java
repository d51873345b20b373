package vrelrt.loader.key;

import java.nio.charset.StandardCharsets;
import java.util.Locale;
import vrelrt.loader.base.Facts;

/**
 * What the first three key fields may ask for, and how long the fourth may be. An allow-list rather than
 * whatever the runtime offers: the runtime also offers ECB, RC4, DES and IVs
 * of a byte, each of which would let equal or known entries give the others
 * away. The packer and the loader both apply it; tests/key_rules.txt holds
 * the cases they must agree on.
 * Refusals say which rule the field breaks, never what it holds.
 */
public final class KeyRule {
    /** A field that breaks the rule: the line and what is wrong with it, never what it holds. */
    public static final class InvalidField extends Exception {
        private static final long serialVersionUID = 1L;

        InvalidField(String message) {
            super(message);
        }
    }

    /** Far above any real cipher, low enough that derivation stays trivial. */
    static final int MAX_BITS = 4096;
    /**
     * Far above any real password, and so far under the loader's 64 KiB key
     * block that the four lines always fit it: what the launcher's record
     * holds (facts.txt).
     */
    static final int MAX_PASSWORD_BYTES = Facts.RECORD_PASSWORD;

    private static final String TRANSFORMATION = "line 1 (transformation)";
    private static final String ACCEPTED = "AES/CBC/PKCS5Padding, AES/CTR/NoPadding or AES/GCM/NoPadding";
    private static final int AES_BLOCK_BITS = 128;
    private static final int GCM_MIN_IV_BITS = 96;

    final String transformation;
    final int keyBits;
    final int ivBits;

    private KeyRule(String transformation, int keyBits, int ivBits) {
        this.transformation = transformation;
        this.keyBits = keyBits;
        this.ivBits = ivBits;
    }

    static KeyRule check(byte[] transformation, byte[] keySize, byte[] ivSize) throws InvalidField {
        String mode = aesMode(transformation);
        int keyBits = bits(keySize, 2, "key size");
        if (keyBits < 128) {
            throw refused("line 2 (key size): keys under 128 bits are too short");
        }
        if (keyBits != 128 && keyBits != 192 && keyBits != 256) {
            throw refused("line 2 (key size): AES takes 128, 192 or 256 bits");
        }
        int ivBits = bits(ivSize, 3, "IV size");
        if (mode.equals("gcm") ? ivBits < GCM_MIN_IV_BITS : ivBits != AES_BLOCK_BITS) {
            throw refused(mode.equals("gcm") ? "line 3 (IV size): GCM needs an IV of at least 96 bits"
                    : "line 3 (IV size): " + mode.toUpperCase(Locale.ROOT) + " needs an IV of 128 bits, its block size");
        }
        // Only ASCII gets this far.
        return new KeyRule(new String(transformation, StandardCharsets.US_ASCII), keyBits, ivBits);
    }

    /** The password's length in UTF-8 bytes; {@link CipherSettings} judges its encoding after this. */
    static void checkPassword(byte[] field) throws InvalidField {
        if (field.length == 0) {
            throw refused("line 4 (password) is empty");
        }
        if (field.length > MAX_PASSWORD_BYTES) {
            throw refused("line 4 (password) is longer than " + MAX_PASSWORD_BYTES + " bytes");
        }
    }

    /** The accepted mode in lower case, or the reason the transformation is refused. */
    private static String aesMode(byte[] field) throws InvalidField {
        if (field.length == 0) {
            throw refused(TRANSFORMATION + " is empty");
        }
        if (field.length >= 3 && (field[0] & 0xff) == 0xef && (field[1] & 0xff) == 0xbb && (field[2] & 0xff) == 0xbf) {
            throw refused("line 1 starts with a UTF-8 byte-order mark");
        }
        String[] parts = lowerAsciiParts(field);
        if (parts.length != 1 && parts.length != 3) {
            throw refused(TRANSFORMATION + " is not ALGORITHM/MODE/PADDING");
        }
        String algorithm = parts[0];
        if (algorithm.equals("rc4") || algorithm.equals("arcfour") || algorithm.equals("arc4")) {
            throw refused(TRANSFORMATION + ": a stream cipher without an IV gives every entry the same keystream");
        }
        if (algorithm.equals("des") || algorithm.equals("desede") || algorithm.equals("tripledes")
                || algorithm.equals("blowfish") || algorithm.equals("rc2") || algorithm.equals("idea")
                || algorithm.equals("cast5")) {
            throw refused(TRANSFORMATION + ": a cipher with 64-bit blocks is too weak for an archive");
        }
        if (!algorithm.equals("aes")) {
            throw refused(TRANSFORMATION + ": not an accepted cipher (" + ACCEPTED + ")");
        }
        if (parts.length == 1) {
            throw refused(TRANSFORMATION + ": a bare algorithm name means ECB, which encrypts equal blocks alike");
        }
        String mode = parts[1];
        String padding = parts[2];
        if (mode.equals("ecb")) {
            throw refused(TRANSFORMATION + ": ECB encrypts equal blocks alike");
        }
        if (mode.equals("cbc")) {
            if (padding.equals("nopadding")) {
                throw refused(TRANSFORMATION + ": CBC without padding cannot take entries of every length");
            }
            if (!padding.equals("pkcs5padding")) {
                throw refused(TRANSFORMATION + ": CBC takes PKCS5Padding");
            }
            return mode;
        }
        if (mode.equals("ctr") || mode.equals("gcm")) {
            if (!padding.equals("nopadding")) {
                throw refused(TRANSFORMATION + ": " + mode.toUpperCase(Locale.ROOT) + " takes NoPadding");
            }
            return mode;
        }
        throw refused(TRANSFORMATION + ": not an accepted mode (" + ACCEPTED + ")");
    }

    /**
     * Splits at every slash, keeping empty parts. Bytes outside ASCII become
     * '?', so such a part matches no name.
     */
    private static String[] lowerAsciiParts(byte[] field) {
        StringBuilder text = new StringBuilder(field.length);
        for (byte b : field) {
            text.append(b >= 'A' && b <= 'Z' ? (char) (b - 'A' + 'a') : b >= 0 ? (char) b : '?');
        }
        return text.toString().split("/", -1);
    }

    private static int bits(byte[] field, int line, String what) throws InvalidField {
        String problem = "line " + line + " (" + what + ") must be a whole number of bytes in bits, at most " + MAX_BITS;
        if (field.length == 0 || field.length > 4) {
            throw refused(problem);
        }
        int value = 0;
        for (byte b : field) {
            if (b < '0' || b > '9') {
                throw refused(problem);
            }
            value = value * 10 + (b - '0');
        }
        if (value % 8 != 0 || value > MAX_BITS) {
            throw refused(problem);
        }
        return value;
    }

    private static InvalidField refused(String problem) {
        return new InvalidField(problem);
    }
}
