package vrelrt.loader;

import java.security.DigestException;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.Arrays;

/**
 * PBKDF2-HMAC-SHA256 (RFC 8018) for one 32-byte block, built on the runtime's
 * SHA-256 digest. The digest comes from the first provider the runtime lists,
 * so deriving the key does not wait for the lookup of the cipher and MAC,
 * which walks every provider and runs beside it on another thread. The result
 * is the same as that of SecretKeyFactory "PBKDF2WithHmacSHA256".
 */
final class Pbkdf2 {
    static final int BLOCK_BYTES = 32;
    private static final int SHA256_BLOCK = 64;

    private Pbkdf2() {
    }

    /** The caller owns and clears {@code password}. */
    static byte[] hmacSha256(byte[] password, byte[] salt, int iterations) throws NoSuchAlgorithmException {
        MessageDigest inner = MessageDigest.getInstance("SHA-256");
        MessageDigest outer = MessageDigest.getInstance("SHA-256");
        byte[] key = password.length > SHA256_BLOCK ? inner.digest(password) : password;
        byte[] pad = new byte[SHA256_BLOCK];
        for (int i = 0; i < SHA256_BLOCK; i++) {
            pad[i] = (byte) ((i < key.length ? key[i] : 0) ^ 0x36);
        }
        inner.update(pad);
        for (int i = 0; i < SHA256_BLOCK; i++) {
            pad[i] ^= 0x36 ^ 0x5c;
        }
        outer.update(pad);
        Arrays.fill(pad, (byte) 0);
        if (key != password) {
            Arrays.fill(key, (byte) 0);
        }
        // Both digests now hold a keyed state; each HMAC starts from a copy of them.
        byte[] u = new byte[BLOCK_BYTES];
        MessageDigest step = copy(inner);
        step.update(salt);
        step.update(new byte[] {0, 0, 0, 1});
        finish(step, outer, u);
        byte[] result = u.clone();
        for (int i = 1; i < iterations; i++) {
            step = copy(inner);
            step.update(u);
            finish(step, outer, u);
            for (int j = 0; j < BLOCK_BYTES; j++) {
                result[j] ^= u[j];
            }
        }
        Arrays.fill(u, (byte) 0);
        inner.reset();
        outer.reset();
        return result;
    }

    /** u = SHA-256(outer pad | SHA-256(inner pad | message)), the message already in {@code step}. */
    private static void finish(MessageDigest step, MessageDigest outer, byte[] u) throws NoSuchAlgorithmException {
        try {
            step.digest(u, 0, BLOCK_BYTES);
            MessageDigest last = copy(outer);
            last.update(u);
            last.digest(u, 0, BLOCK_BYTES);
        } catch (DigestException e) {
            throw new IllegalStateException("a 32-byte buffer always holds a SHA-256 digest", e);
        }
    }

    private static MessageDigest copy(MessageDigest digest) throws NoSuchAlgorithmException {
        try {
            return (MessageDigest) digest.clone();
        } catch (CloneNotSupportedException e) {
            throw new NoSuchAlgorithmException("the runtime's SHA-256 cannot be copied");
        }
    }
}
