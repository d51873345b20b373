package vrelrt.packer.keys;

import java.nio.charset.StandardCharsets;
import java.security.MessageDigest;
import java.security.SecureRandom;
import java.util.Arrays;
import java.util.Base64;
import vrelrt.packer.base.Digests;

/**
 * The password --new-key-file writes: 36 characters of base64url from 27
 * bytes of the runtime's SecureRandom (216 random bits), then 7 characters
 * of check, the first 42 bits of a SHA-256 of the rest. The check lets the
 * packer know a password no one chose, whose guessing no iteration count
 * makes any harder (so its archive derives the keys with one iteration):
 * any other password passes it one time in 2^42.
 */
public final class GeneratedPassword {
    static final int LENGTH = 43;
    private static final int RANDOM_BYTES = 27;
    private static final int RANDOM_CHARS = 36;
    private static final byte[] CONTEXT = "vrel-pack generated password\0".getBytes(StandardCharsets.US_ASCII);

    private GeneratedPassword() {
    }

    /** A new password, as ASCII bytes the caller clears. */
    static byte[] make(SecureRandom random) {
        byte[] bytes = new byte[RANDOM_BYTES];
        random.nextBytes(bytes);
        byte[] password = Arrays.copyOf(Base64.getUrlEncoder().withoutPadding().encode(bytes), LENGTH);
        Arrays.fill(bytes, (byte) 0);
        byte[] check = check(Arrays.copyOf(password, RANDOM_CHARS));
        System.arraycopy(check, 0, password, RANDOM_CHARS, LENGTH - RANDOM_CHARS);
        return password;
    }

    /** Whether the password is one make() wrote: its length, its alphabet and its check. */
    public static boolean isGenerated(char[] password) {
        if (password.length != LENGTH) {
            return false;
        }
        byte[] ascii = new byte[LENGTH];
        try {
            for (int i = 0; i < LENGTH; i++) {
                char c = password[i];
                if (!(c >= 'A' && c <= 'Z' || c >= 'a' && c <= 'z' || c >= '0' && c <= '9' || c == '-' || c == '_')) {
                    return false;
                }
                ascii[i] = (byte) c;
            }
            byte[] check = check(Arrays.copyOf(ascii, RANDOM_CHARS));
            return MessageDigest.isEqual(check, Arrays.copyOfRange(ascii, RANDOM_CHARS, LENGTH));
        } finally {
            Arrays.fill(ascii, (byte) 0);
        }
    }

    /** Seven base64url characters: the first 42 bits of SHA-256 over the context and the random part. */
    private static byte[] check(byte[] randomPart) {
        MessageDigest sha256 = Digests.named("SHA-256");
        sha256.update(CONTEXT);
        sha256.update(randomPart);
        Arrays.fill(randomPart, (byte) 0);
        byte[] digest = sha256.digest();
        return Arrays.copyOf(Base64.getUrlEncoder().withoutPadding().encode(Arrays.copyOf(digest, 6)), LENGTH - RANDOM_CHARS);
    }
}
