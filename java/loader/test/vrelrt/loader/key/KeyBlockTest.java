package vrelrt.loader.key;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import vrelrt.loader.base.LoaderFailure;

/**
 * The key block as the loader reads it from its standard input: to the
 * end, in reads of a few KiB, refused whole when it is longer than any
 * block, and each refusal said as the block's.
 */
class KeyBlockTest {
    private static final String BLOCK = "AES/GCM/NoPadding\r\n256\r\n96\r\nTbl-pass-1\r\n";

    /** Gives at most piece bytes a read, as a pipe does. */
    private static InputStream pipe(byte[] data, int piece) {
        return new ByteArrayInputStream(data) {
            @Override
            public synchronized int read(byte[] buffer, int offset, int length) {
                return super.read(buffer, offset, Math.min(length, piece));
            }
        };
    }

    @Test
    void aBlockInPiecesOfAByte() throws Exception {
        CipherSettings settings = KeyBlock.read(pipe(BLOCK.getBytes(StandardCharsets.US_ASCII), 1));
        assertEquals("AES/GCM/NoPadding", settings.transformation);
        assertEquals(256, settings.keyBits);
        assertEquals(96, settings.ivBits);
        assertArrayEquals("Tbl-pass-1".toCharArray(), settings.password());
    }

    private static byte[] padded(int length) {
        byte[] data = Arrays.copyOf(BLOCK.getBytes(StandardCharsets.US_ASCII), length);
        Arrays.fill(data, BLOCK.length(), length, (byte) 'x');
        return data;
    }

    static Stream<Arguments> refused() {
        String prefix = "key block on standard input: ";
        return Stream.of(
                arguments("nothing", new byte[0], prefix + "has 0 lines, expected 4"),
                arguments("LF endings", BLOCK.replace("\r\n", "\n").getBytes(StandardCharsets.US_ASCII),
                        prefix + "line 1 is not ended by CR LF"),
                arguments("a field the rule refuses", BLOCK.replace("256", "64").getBytes(StandardCharsets.US_ASCII),
                        prefix + "line 2 (key size): keys under 128 bits are too short"),
                arguments("64 KiB, the most a block may be", padded(64 * 1024), prefix + "unexpected input after line 4"),
                arguments("a byte past 64 KiB", padded(64 * 1024 + 1), prefix + "input is longer than any key block"),
                arguments("a megabyte", padded(1 << 20), prefix + "input is longer than any key block"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("refused")
    void refused(String name, byte[] input, String refusal) {
        LoaderFailure failure = assertThrows(LoaderFailure.class, () -> KeyBlock.read(pipe(input, 8192)), name);
        assertEquals(refusal, failure.getMessage(), name);
    }

    @Test
    void anInputThatCannotBeRead() {
        InputStream failing = new InputStream() {
            @Override
            public int read() throws IOException {
                throw new IOException("the pipe broke");
            }
        };
        LoaderFailure failure = assertThrows(LoaderFailure.class, () -> KeyBlock.read(failing));
        assertEquals("key block on standard input: standard input could not be read", failure.getMessage());
    }
}
