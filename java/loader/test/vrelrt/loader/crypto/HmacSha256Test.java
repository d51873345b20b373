package vrelrt.loader.crypto;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.nio.ByteBuffer;
import java.util.Random;
import java.util.stream.IntStream;
import java.util.stream.Stream;
import javax.crypto.Mac;
import javax.crypto.spec.SecretKeySpec;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * HMAC-SHA256 over keyed states against the runtime's HmacSHA256: of a
 * message, and of a blob's number followed by a blob read in place, at the
 * lengths where the four bytes of the number move the block boundary.
 */
class HmacSha256Test {
    static Stream<Arguments> lengths() {
        return IntStream.of(0, 1, 55, 56, 59, 60, 61, 64, 119, 120, 124, 125, 1000)
                .mapToObj(length -> arguments(length + " bytes", length));
    }

    private static byte[] expected(byte[] key, byte[] message) throws Exception {
        Mac mac = Mac.getInstance("HmacSHA256");
        mac.init(new SecretKeySpec(key, "HmacSHA256"));
        return mac.doFinal(message);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("lengths")
    void ofAMessage(String name, int length) throws Exception {
        Random random = new Random(length);
        byte[] key = new byte[32];
        random.nextBytes(key);
        byte[] message = new byte[length];
        random.nextBytes(message);
        byte[] got = Sha256.hmac(Sha256.keyed(key, Sha256.INNER_PAD), Sha256.keyed(key, Sha256.OUTER_PAD), message);
        assertArrayEquals(expected(key, message), got, name);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("lengths")
    void ofABlobInPlace(String name, int length) throws Exception {
        Random random = new Random(length);
        byte[] key = new byte[32];
        random.nextBytes(key);
        int number = 0x01020304 + length;
        // The blob is read from a longer array: bytes past its length are no part of it.
        byte[] data = new byte[length + 7];
        random.nextBytes(data);
        byte[] message = ByteBuffer.allocate(4 + length).putInt(number).put(data, 0, length).array();
        byte[] got = Sha256.hmac(Sha256.keyed(key, Sha256.INNER_PAD), Sha256.keyed(key, Sha256.OUTER_PAD), number,
                data, length);
        assertArrayEquals(expected(key, message), got, name);
    }
}
