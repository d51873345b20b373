package vrelrt.loader;

import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.List;

/**
 * The four key fields, in their order: cipher transformation, key size in
 * bits, IV size in bits, password. The packer reads them from a key file and
 * the loader from its standard input; both go through here so they agree on
 * what a valid field is.
 */
public final class CipherSettings {
    /** Far above any real cipher, low enough that derivation stays trivial. */
    private static final int MAX_BITS = 4096;

    public final String transformation;
    public final int keyBits;
    public final int ivBits;
    private final char[] password;

    private CipherSettings(String transformation, int keyBits, int ivBits, char[] password) {
        this.transformation = transformation;
        this.keyBits = keyBits;
        this.ivBits = ivBits;
        this.password = password;
    }

    /** Problems name the line and what is wrong with it, never what it holds. */
    public static final class InvalidField extends Exception {
        private static final long serialVersionUID = 1L;

        InvalidField(String message) {
            super(message);
        }
    }

    /** Takes the four lines without their endings. */
    public static CipherSettings fromLines(List<byte[]> lines) throws InvalidField {
        if (lines.size() != 4) {
            throw new InvalidField("has " + lines.size() + " lines, expected 4");
        }
        String transformation = new String(decode(lines.get(0), 1));
        int keyBits = bits(lines.get(1), 2, "key size");
        int ivBits = bits(lines.get(2), 3, "IV size");
        if (keyBits == 0) {
            throw new InvalidField("line 2 (key size) is 0");
        }
        return new CipherSettings(transformation, keyBits, ivBits, decode(lines.get(3), 4));
    }

    /** The caller clears it with {@link #forgetPassword()} once the key is derived. */
    public char[] password() {
        return password;
    }

    public void forgetPassword() {
        Arrays.fill(password, '\0');
    }

    public int keyBytes() {
        return keyBits / 8;
    }

    public int ivBytes() {
        return ivBits / 8;
    }

    private static int bits(byte[] field, int line, String what) throws InvalidField {
        String problem = "line " + line + " (" + what + ") must be a whole number of bytes in bits, at most " + MAX_BITS;
        if (field.length == 0 || field.length > 4) {
            throw new InvalidField(problem);
        }
        int value = 0;
        for (byte b : field) {
            if (b < '0' || b > '9') {
                throw new InvalidField(problem);
            }
            value = value * 10 + (b - '0');
        }
        if (value % 8 != 0 || value > MAX_BITS) {
            throw new InvalidField(problem);
        }
        return value;
    }

    /** Strict UTF-8, so the password bytes PBKDF2 sees are exactly the bytes given. */
    private static char[] decode(byte[] field, int line) throws InvalidField {
        CharsetDecoder decoder = StandardCharsets.UTF_8.newDecoder()
                .onMalformedInput(CodingErrorAction.REPORT)
                .onUnmappableCharacter(CodingErrorAction.REPORT);
        try {
            CharBuffer chars = decoder.decode(ByteBuffer.wrap(field));
            char[] result = new char[chars.remaining()];
            chars.get(result);
            Arrays.fill(chars.array(), '\0');
            return result;
        } catch (CharacterCodingException e) {
            throw new InvalidField("line " + line + " is not valid UTF-8");
        }
    }
}
