package vrelrt.packer.launcher;

import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import vrelrt.packer.base.PackFailure;

/** A field's UTF-16LE form, as a Windows program would hold it, with no copy left uncleared. */
public final class Utf16 {
    private Utf16() {
    }

    /** UTF-8 bytes as UTF-16LE; bytes that are not UTF-8 (the key rule lets none through) give nothing. */
    static byte[] littleEndian(byte[] utf8) {
        char[] chars = new char[utf8.length];
        try {
            CharBuffer decoded = CharBuffer.wrap(chars);
            if (!StandardCharsets.UTF_8.newDecoder().onMalformedInput(CodingErrorAction.REPORT)
                    .onUnmappableCharacter(CodingErrorAction.REPORT).decode(ByteBuffer.wrap(utf8), decoded, true)
                    .isUnderflow()) {
                return new byte[0];
            }
            int length = decoded.position();
            byte[] wide = new byte[2 * length];
            for (int i = 0; i < length; i++) {
                wide[2 * i] = (byte) chars[i];
                wide[2 * i + 1] = (byte) (chars[i] >>> 8);
            }
            return wide;
        } finally {
            Arrays.fill(chars, '\0');
        }
    }

    /**
     * The password's UTF-8 bytes, from its characters, encoded into one
     * buffer of the largest size they can need (three bytes a character),
     * so that no outgrown buffer is left behind uncleared.
     */
    public static byte[] utf8(char[] text) throws PackFailure {
        byte[] work = new byte[3 * text.length];
        try {
            ByteBuffer encoded = ByteBuffer.wrap(work);
            CharsetEncoder encoder = StandardCharsets.UTF_8.newEncoder().onMalformedInput(CodingErrorAction.REPORT)
                    .onUnmappableCharacter(CodingErrorAction.REPORT);
            if (!encoder.encode(CharBuffer.wrap(text), encoded, true).isUnderflow()
                    || !encoder.flush(encoded).isUnderflow()) {
                throw new PackFailure("the password cannot be written as UTF-8");
            }
            return Arrays.copyOf(work, encoded.position());
        } finally {
            Arrays.fill(work, (byte) 0);
        }
    }
}
