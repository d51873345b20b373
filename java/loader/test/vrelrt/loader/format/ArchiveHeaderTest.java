package vrelrt.loader.format;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import vrelrt.loader.key.KeyMaterial;

/** The archive's one plaintext entry: taken when it is exactly what the packer writes, refused otherwise. */
class ArchiveHeaderTest {
    private static final byte[] SALT = filled(ArchiveHeader.SALT_BYTES, 0x10);
    private static final byte[] VERIFIER = filled(KeyMaterial.VERIFIER_BYTES, 0x40);

    private static byte[] filled(int length, int first) {
        byte[] bytes = new byte[length];
        for (int i = 0; i < length; i++) {
            bytes[i] = (byte) (first + i);
        }
        return bytes;
    }

    /** A header as the packer lays it out, from these fields, then cut or grown to size bytes. */
    private static byte[] header(String magic, int version, int iterations, int size) {
        ByteBuffer out = ByteBuffer.allocate(ArchiveHeader.SIZE);
        out.put(magic.getBytes(StandardCharsets.US_ASCII)).put((byte) version).putInt(iterations)
                .put(SALT).put(VERIFIER);
        return Arrays.copyOf(out.array(), size);
    }

    private static byte[] header(String magic, int version, int iterations) {
        return header(magic, version, iterations, ArchiveHeader.SIZE);
    }

    static Stream<Arguments> taken() {
        return Stream.of(
                arguments("the default count", header("VREL", ArchiveHeader.VERSION, KeyMaterial.DEFAULT_ITERATIONS),
                        KeyMaterial.DEFAULT_ITERATIONS),
                arguments("one iteration", header("VREL", ArchiveHeader.VERSION, 1), 1),
                arguments("the most iterations", header("VREL", ArchiveHeader.VERSION, KeyMaterial.MAX_ITERATIONS),
                        KeyMaterial.MAX_ITERATIONS));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("taken")
    void taken(String name, byte[] bytes, int iterations) throws IOException {
        ArchiveHeader header = ArchiveHeader.parse(bytes);
        assertEquals(iterations, header.iterations, name);
        assertArrayEquals(SALT, header.salt(), name + ": the salt");
        assertArrayEquals(VERIFIER, header.verifier(), name + ": the verifier");
        assertArrayEquals("VREL".getBytes(StandardCharsets.US_ASCII), ArchiveHeader.magic(), name);
    }

    static Stream<Arguments> refused() {
        String size = "archive header has the wrong size";
        String magic = "archive header does not start with the archive magic";
        String version = "archive format version not supported by this loader";
        String iterations = "archive header has an impossible iteration count";
        int v = ArchiveHeader.VERSION;
        return Stream.of(
                arguments("a byte short", header("VREL", v, 1000, ArchiveHeader.SIZE - 1), size),
                arguments("a byte over", header("VREL", v, 1000, ArchiveHeader.SIZE + 1), size),
                arguments("empty", new byte[0], size),
                arguments("another magic", header("VREM", v, 1000), magic),
                arguments("the magic in lower case", header("vrel", v, 1000), magic),
                arguments("the version before", header("VREL", v - 1, 1000), version),
                arguments("the version after", header("VREL", v + 1, 1000), version),
                arguments("no iterations", header("VREL", v, 0), iterations),
                arguments("a negative count", header("VREL", v, -1), iterations),
                arguments("one past the most", header("VREL", v, KeyMaterial.MAX_ITERATIONS + 1), iterations),
                arguments("the sign bit alone", header("VREL", v, Integer.MIN_VALUE), iterations));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("refused")
    void refused(String name, byte[] bytes, String refusal) {
        IOException thrown = assertThrows(IOException.class, () -> ArchiveHeader.parse(bytes), name);
        assertEquals(refusal, thrown.getMessage(), name);
    }
}
