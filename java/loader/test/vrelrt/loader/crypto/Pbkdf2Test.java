package vrelrt.loader.crypto;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;

import java.nio.charset.StandardCharsets;
import javax.crypto.SecretKeyFactory;
import javax.crypto.spec.PBEKeySpec;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * PBKDF2-HMAC-SHA256's first block against the runtime's
 * PBKDF2WithHmacSHA256, which takes the password's characters as UTF-8:
 * passwords shorter than, as long as, and longer than SHA-256's block
 * (HMAC keys with the digest of a longer one).
 */
class Pbkdf2Test {
    private static final String DIGITS_63 = "012345678901234567890123456789012345678901234567890123456789012";

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "one iteration               | password   | salt             | 1",
        "two iterations              | password   | salt             | 2",
        "the least the packer writes | Tbl-pass-1 | 0123456789abcdef | 1000",
        "beyond ASCII                | p\u00e4ss w\u00f6rd \ud83d\udd11 | s\u00e4lt | 7",
        "63 bytes                    | " + DIGITS_63 + "         | salt | 3",
        "64 bytes, a whole block     | " + DIGITS_63 + "3        | salt | 3",
        "65 bytes, hashed first      | " + DIGITS_63 + "34       | salt | 3",
        "a salt longer than a block  | password   | " + DIGITS_63 + "3456789 | 3",
    })
    void againstTheRuntime(String name, String password, String salt, int iterations) throws Exception {
        byte[] saltBytes = salt.getBytes(StandardCharsets.UTF_8);
        byte[] expected = SecretKeyFactory.getInstance("PBKDF2WithHmacSHA256")
                .generateSecret(new PBEKeySpec(password.toCharArray(), saltBytes, iterations, 256)).getEncoded();
        assertArrayEquals(expected, Pbkdf2.hmacSha256(password.getBytes(StandardCharsets.UTF_8), saltBytes, iterations),
                name);
    }
}
