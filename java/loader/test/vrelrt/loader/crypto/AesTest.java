package vrelrt.loader.crypto;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.util.Arrays;
import java.util.Random;
import java.util.stream.Stream;
import javax.crypto.Cipher;
import javax.crypto.spec.SecretKeySpec;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** The AES block cipher against the runtime's AES/ECB/NoPadding, each way, at offsets into the caller's arrays. */
class AesTest {
    private static final int BLOCKS = 64;

    static Stream<Arguments> keys() {
        return Stream.of(arguments("128-bit key", 16, 1), arguments("192-bit key", 24, 2),
                arguments("256-bit key", 32, 3), arguments("256-bit key of zeros", 32, 0));
    }

    private static byte[] key(int bytes, long seed) {
        byte[] key = new byte[bytes];
        if (seed != 0) {
            new Random(seed).nextBytes(key);
        }
        return key;
    }

    private static byte[] runtime(int mode, byte[] key, byte[] data) throws Exception {
        Cipher cipher = Cipher.getInstance("AES/ECB/NoPadding");
        cipher.init(mode, new SecretKeySpec(key, "AES"));
        return cipher.doFinal(data);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("keys")
    void encrypts(String name, int keyBytes, long seed) throws Exception {
        byte[] key = key(keyBytes, seed);
        byte[] plain = new byte[BLOCKS * Aes.BLOCK_BYTES];
        new Random(seed + 100).nextBytes(plain);
        byte[] expected = runtime(Cipher.ENCRYPT_MODE, key, plain);

        Aes aes = Aes.forEncryption(key.clone());
        byte[] in = new byte[plain.length + 3];
        System.arraycopy(plain, 0, in, 3, plain.length);
        byte[] out = new byte[plain.length + 5];
        for (int at = 0; at < plain.length; at += Aes.BLOCK_BYTES) {
            aes.encryptBlock(in, 3 + at, out, 5 + at);
        }
        assertArrayEquals(expected, Arrays.copyOfRange(out, 5, out.length), name);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("keys")
    void decrypts(String name, int keyBytes, long seed) throws Exception {
        byte[] key = key(keyBytes, seed);
        byte[] sealed = new byte[BLOCKS * Aes.BLOCK_BYTES];
        new Random(seed + 200).nextBytes(sealed);
        byte[] expected = runtime(Cipher.DECRYPT_MODE, key, sealed);

        Aes aes = Aes.forDecryption(key.clone());
        byte[] out = new byte[sealed.length];
        for (int at = 0; at < sealed.length; at += Aes.BLOCK_BYTES) {
            aes.decryptBlock(sealed, at, out, at);
        }
        assertArrayEquals(expected, out, name);
    }
}
