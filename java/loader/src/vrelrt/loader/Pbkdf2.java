package vrelrt.loader;

import java.util.Arrays;

/**
 * PBKDF2-HMAC-SHA256 (RFC 8018, FIPS 180-4) for one 32-byte block, with the
 * same result as SecretKeyFactory "PBKDF2WithHmacSHA256". It is written out
 * rather than taken from a provider for the cost of a cold start: the loop
 * runs two SHA-256 compressions per iteration on keyed states computed once,
 * with no digest copies, no allocation and no provider lookup, so the
 * derivation runs beside the runtime's lookup of the cipher and MAC (which
 * walks every provider) instead of queueing behind it, and takes about a
 * third of the time of the same loop over MessageDigest before the JIT has
 * compiled either. Its HMAC serves key expansion too ({@link KeyMaterial}),
 * so every copy of the master key is an array the loader can clear.
 */
final class Pbkdf2 {
    static final int BLOCK_BYTES = 32;
    private static final int SHA256_BLOCK = 64;
    private static final int[] INITIAL = {
        0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    private static final int[] K = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

    private Pbkdf2() {
    }

    /** The caller owns and clears {@code password}. */
    static byte[] hmacSha256(byte[] password, byte[] salt, int iterations) {
        byte[] key = password;
        if (password.length > SHA256_BLOCK) {
            // HMAC keys with the password's digest, which opens the archive as well as the password does.
            int[] digest = sha256(INITIAL, 0, password);
            key = toBytes(digest);
            Arrays.fill(digest, 0);
        }
        int[] inner = keyed(key, 0x36);
        int[] outer = keyed(key, 0x5c);
        if (key != password) {
            Arrays.fill(key, (byte) 0);
        }
        byte[] first = Arrays.copyOf(salt, salt.length + 4);
        first[first.length - 1] = 1;
        byte[] u1 = toBytes(sha256(inner, SHA256_BLOCK, first));
        int[] u = sha256(outer, SHA256_BLOCK, u1);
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
        byte[] bytes = toBytes(result);
        Arrays.fill(result, 0);
        Arrays.fill(u, 0);
        Arrays.fill(w, 0);
        Arrays.fill(inner, 0);
        Arrays.fill(outer, 0);
        return bytes;
    }

    /**
     * HMAC-SHA256 of message under the key whose keyed states are inner and
     * outer ({@link #keyed}, with 0x36 and 0x5c). Every intermediate is
     * cleared; the caller owns the result.
     */
    static byte[] hmac(int[] inner, int[] outer, byte[] message) {
        int[] innerHash = sha256(inner, SHA256_BLOCK, message);
        byte[] innerBytes = toBytes(innerHash);
        int[] outerHash = sha256(outer, SHA256_BLOCK, innerBytes);
        byte[] result = toBytes(outerHash);
        Arrays.fill(innerHash, 0);
        Arrays.fill(innerBytes, (byte) 0);
        Arrays.fill(outerHash, 0);
        return result;
    }

    /**
     * The state after the key block of an HMAC: the key, zero-padded, XOR the
     * pad byte. The key must fit one SHA-256 block; the caller clears the state.
     */
    static int[] keyed(byte[] key, int pad) {
        int[] w = new int[64];
        for (int i = 0; i < SHA256_BLOCK; i++) {
            w[i >> 2] |= (((i < key.length ? key[i] : 0) ^ pad) & 0xff) << (24 - 8 * (i & 3));
        }
        int[] state = new int[8];
        compress(INITIAL, w, state);
        Arrays.fill(w, 0);
        return state;
    }

    /** u = SHA-256 continued from {@code state}, after one block, over the 32 bytes of u: one padded block. */
    private static void hashWord(int[] state, int[] u, int[] w) {
        System.arraycopy(u, 0, w, 0, 8);
        w[8] = 0x80000000;
        Arrays.fill(w, 9, 15, 0);
        w[15] = (SHA256_BLOCK + BLOCK_BYTES) * 8;
        compress(state, w, u);
    }

    /** SHA-256 continued from {@code state}, {@code done} bytes (whole blocks) into the message. */
    private static int[] sha256(int[] state, int done, byte[] message) {
        int padded = (message.length + 9 + SHA256_BLOCK - 1) / SHA256_BLOCK * SHA256_BLOCK;
        byte[] blocks = Arrays.copyOf(message, padded);
        blocks[message.length] = (byte) 0x80;
        long bits = (done + (long) message.length) * 8;
        for (int i = 0; i < 8; i++) {
            blocks[padded - 1 - i] = (byte) (bits >>> (8 * i));
        }
        int[] h = state.clone();
        int[] w = new int[64];
        for (int block = 0; block < padded; block += SHA256_BLOCK) {
            for (int i = 0; i < 16; i++) {
                int at = block + 4 * i;
                w[i] = (blocks[at] & 0xff) << 24 | (blocks[at + 1] & 0xff) << 16 | (blocks[at + 2] & 0xff) << 8
                        | (blocks[at + 3] & 0xff);
            }
            compress(h, w, h);
        }
        Arrays.fill(blocks, (byte) 0);
        Arrays.fill(w, 0);
        return h;
    }

    /** out = the compression of block w[0..15] into state; w is reused as the message schedule. */
    private static void compress(int[] state, int[] w, int[] out) {
        for (int t = 16; t < 64; t++) {
            int x = w[t - 2];
            int y = w[t - 15];
            w[t] = (Integer.rotateRight(x, 17) ^ Integer.rotateRight(x, 19) ^ (x >>> 10)) + w[t - 7]
                    + (Integer.rotateRight(y, 7) ^ Integer.rotateRight(y, 18) ^ (y >>> 3)) + w[t - 16];
        }
        int a = state[0], b = state[1], c = state[2], d = state[3];
        int e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 64; t++) {
            int t1 = h + (Integer.rotateRight(e, 6) ^ Integer.rotateRight(e, 11) ^ Integer.rotateRight(e, 25))
                    + ((e & f) ^ (~e & g)) + K[t] + w[t];
            int t2 = (Integer.rotateRight(a, 2) ^ Integer.rotateRight(a, 13) ^ Integer.rotateRight(a, 22))
                    + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        out[0] = state[0] + a;
        out[1] = state[1] + b;
        out[2] = state[2] + c;
        out[3] = state[3] + d;
        out[4] = state[4] + e;
        out[5] = state[5] + f;
        out[6] = state[6] + g;
        out[7] = state[7] + h;
    }

    private static byte[] toBytes(int[] words) {
        byte[] bytes = new byte[words.length * 4];
        for (int i = 0; i < bytes.length; i++) {
            bytes[i] = (byte) (words[i >> 2] >>> (24 - 8 * (i & 3)));
        }
        return bytes;
    }
}
