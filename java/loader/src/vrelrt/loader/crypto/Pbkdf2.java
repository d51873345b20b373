package vrelrt.loader.crypto;

import java.util.Arrays;

/**
 * PBKDF2-HMAC-SHA256 (RFC 8018) for one 32-byte block, with the same result
 * as SecretKeyFactory "PBKDF2WithHmacSHA256". It is written out rather than
 * taken from a provider for the cost of a cold start: the loop runs two
 * SHA-256 compressions per iteration on keyed states computed once, with no
 * digest copies, no allocation and no provider lookup, and takes about a
 * third of the time of the same loop over MessageDigest before the JIT has
 * compiled either; and every copy of the password and of the master key is
 * an array the loader can clear.
 */
public final class Pbkdf2 {
    private Pbkdf2() {
    }

    /** The caller owns and clears {@code password}. */
    public static byte[] hmacSha256(byte[] password, byte[] salt, int iterations) {
        byte[] key = password;
        if (password.length > Sha256.BLOCK_BYTES) {
            // HMAC keys with the password's digest, which opens the archive as well as the password does.
            int[] digest = Sha256.digest(Sha256.INITIAL, 0, password);
            key = Sha256.toBytes(digest);
            Arrays.fill(digest, 0);
        }
        int[] inner = Sha256.keyed(key, Sha256.INNER_PAD);
        int[] outer = Sha256.keyed(key, Sha256.OUTER_PAD);
        if (key != password) {
            Arrays.fill(key, (byte) 0);
        }
        byte[] first = Arrays.copyOf(salt, salt.length + 4);
        first[first.length - 1] = 1;
        byte[] u1 = Sha256.toBytes(Sha256.digest(inner, Sha256.BLOCK_BYTES, first));
        int[] u = Sha256.digest(outer, Sha256.BLOCK_BYTES, u1);
        Arrays.fill(u1, (byte) 0);
        int[] result = u.clone();
        int[] w = new int[64];
        for (int i = 1; i < iterations; i++) {
            hashWord(inner, u, w);
            hashWord(outer, u, w);
            for (int j = 0; j < 8; j++) {
                result[j] ^= u[j];
            }
        }
        byte[] bytes = Sha256.toBytes(result);
        Arrays.fill(result, 0);
        Arrays.fill(u, 0);
        Arrays.fill(w, 0);
        Arrays.fill(inner, 0);
        Arrays.fill(outer, 0);
        return bytes;
    }

    /** u = SHA-256 continued from {@code state}, after one block, over the 32 bytes of u: one padded block. */
    private static void hashWord(int[] state, int[] u, int[] w) {
        System.arraycopy(u, 0, w, 0, 8);
        w[8] = 0x80000000;
        Arrays.fill(w, 9, 15, 0);
        w[15] = (Sha256.BLOCK_BYTES + Sha256.DIGEST_BYTES) * 8;
        Sha256.compress(state, w, u);
    }
}
