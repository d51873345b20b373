package vrelrt.packer.base;

import java.io.IOException;
import java.io.InputStream;
import java.util.Arrays;

/** Reading a stream whole, up to a ceiling (Java 8 has no InputStream.readAllBytes). */
public final class Streams {
    private static final int FIRST_BUFFER = 1 << 13;

    private Streams() {
    }

    /**
     * All bytes of the stream, which is closed afterwards, or null once it
     * holds more than ceiling: at most ceiling + 1 bytes are read. A stream
     * of the expected size fills one array of that size, with no copy.
     */
    public static byte[] readAtMost(InputStream stream, int ceiling, long expected) throws IOException {
        try (InputStream in = stream) {
            byte[] buffer = new byte[expected >= 0 && expected <= ceiling ? (int) expected
                    : Math.min(FIRST_BUFFER, ceiling)];
            int length = 0;
            while (length <= ceiling) {
                if (length == buffer.length) {
                    int next = in.read();
                    if (next < 0) {
                        return buffer;
                    }
                    long grown = Math.max(2L * buffer.length, FIRST_BUFFER);
                    buffer = Arrays.copyOf(buffer, (int) Math.min((long) ceiling + 1, grown));
                    buffer[length++] = (byte) next;
                    continue;
                }
                int n = in.read(buffer, length, buffer.length - length);
                if (n < 0) {
                    return Arrays.copyOf(buffer, length);
                }
                length += n;
            }
            return null;
        }
    }

    /** All bytes of a stream that cannot be large: one of this jar's own resources. */
    public static byte[] readAll(InputStream stream) throws IOException {
        return readAtMost(stream, Integer.MAX_VALUE - 16, -1);
    }
}
