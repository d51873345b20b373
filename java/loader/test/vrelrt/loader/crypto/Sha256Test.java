package vrelrt.loader.crypto;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.io.ByteArrayInputStream;
import java.io.InputStream;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Sha256.of against the runtime's SHA-256, at the lengths where padding
 * takes one block or two (55, 56, 63, 64, 65) and around the 64 KiB chunk
 * it reads in, from streams that fill each read and from streams that
 * hand out less than asked.
 */
class Sha256Test {
    private static final int CHUNK = 64 * 1024;

    /** Gives at most piece bytes a read, as a pipe or a socket may. */
    private static final class Trickle extends InputStream {
        private final ByteArrayInputStream in;
        private final int piece;

        Trickle(byte[] data, int piece) {
            this.in = new ByteArrayInputStream(data);
            this.piece = piece;
        }

        @Override
        public int read() {
            return in.read();
        }

        @Override
        public int read(byte[] buffer, int offset, int length) {
            return in.read(buffer, offset, Math.min(length, piece));
        }
    }

    static Stream<Arguments> streams() {
        int[] lengths = {0, 1, 55, 56, 63, 64, 65, CHUNK - 1, CHUNK, CHUNK + 1, 2 * CHUNK + 1};
        int[] pieces = {Integer.MAX_VALUE, 1000, 63};
        List<Arguments> cases = new ArrayList<Arguments>();
        for (int length : lengths) {
            for (int piece : pieces) {
                String reads = piece == Integer.MAX_VALUE ? "whole reads" : "reads of " + piece;
                cases.add(arguments(length + " bytes, " + reads, length, piece));
            }
        }
        return cases.stream();
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("streams")
    void ofAStream(String name, int length, int piece) throws Exception {
        byte[] data = new byte[length];
        new Random(length).nextBytes(data);
        byte[] expected = MessageDigest.getInstance("SHA-256").digest(data);
        assertArrayEquals(expected, Sha256.of(new Trickle(data, piece)), name);
    }
}
