package vrelrt.loader.key;

import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CoderResult;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.List;

/**
 * The four key fields, in their order: cipher transformation, key size in
 * bits, IV size in bits, password. The packer reads them from a key file and
 * the loader from its standard input; both go through here so they agree on
 * what a valid field is ({@link KeyRule}, and strict UTF-8 for the password). The password
 * never becomes a String: it is held as characters, which the owner clears.
 */
public final class CipherSettings {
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

    /** Takes the four lines without their endings. */
    public static CipherSettings fromLines(List<byte[]> lines) throws KeyRule.InvalidField {
        if (lines.size() != 4) {
            throw new KeyRule.InvalidField("has " + lines.size() + " lines, expected 4");
        }
        KeyRule cipher = KeyRule.check(lines.get(0), lines.get(1), lines.get(2));
        KeyRule.checkPassword(lines.get(3));
        return new CipherSettings(cipher.transformation, cipher.keyBits, cipher.ivBits, decode(lines.get(3), 4));
    }

    /**
     * Settings of the archive's sizes with a password of no one's, for what
     * the start rehearses on made-up keys before the real ones exist.
     */
    public static CipherSettings madeUp(String transformation, int keyBits, int ivBits) {
        return new CipherSettings(transformation, keyBits, ivBits, "made-up password".toCharArray());
    }

    /** The caller clears it with {@link #forgetPassword()} once the key is derived. */
    public char[] password() {
        return password;
    }

    public void forgetPassword() {
        Arrays.fill(password, '\0');
    }

    public int ivBytes() {
        return ivBits / 8;
    }

    /**
     * Strict UTF-8, so the password bytes PBKDF2 sees are exactly the bytes
     * given. Decodes into one array of the largest size it can need, so no
     * outgrown buffer is left behind uncleared.
     */
    private static char[] decode(byte[] field, int line) throws KeyRule.InvalidField {
        CharsetDecoder decoder = StandardCharsets.UTF_8.newDecoder()
                .onMalformedInput(CodingErrorAction.REPORT)
                .onUnmappableCharacter(CodingErrorAction.REPORT);
        char[] work = new char[field.length];
        try {
            CharBuffer chars = CharBuffer.wrap(work);
            CoderResult result = decoder.decode(ByteBuffer.wrap(field), chars, true);
            if (!result.isUnderflow() || !decoder.flush(chars).isUnderflow()) {
                throw new KeyRule.InvalidField("line " + line + " is not valid UTF-8");
            }
            return Arrays.copyOf(work, chars.position());
        } finally {
            Arrays.fill(work, '\0');
        }
    }
}
