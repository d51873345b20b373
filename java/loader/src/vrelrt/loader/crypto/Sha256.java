package vrelrt.loader.crypto;

import java.io.IOException;
import java.io.InputStream;
import java.util.Arrays;

/**
 * SHA-256 (FIPS 180-4) and HMAC-SHA256 (RFC 2104) over keyed states: an
 * HMAC key is turned once into the two states after its padded block
 * ({@link #keyed}), and every message under that key starts from them. The
 * loader's key derivation, key expansion, IVs and, until the runtime's own
 * MAC is ready, the blobs' tags run through here; every array that held a
 * key or a keyed state is one the caller can clear.
 */
public final class Sha256 {
    public static final int DIGEST_BYTES = 32;
    public static final int BLOCK_BYTES = 64;
    public static final int INNER_PAD = 0x36;
    public static final int OUTER_PAD = 0x5c;
    static final int[] INITIAL = {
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

    private Sha256() {
    }

    /**
     * The state after the key block of an HMAC: the key, zero-padded, XOR the
     * pad byte. The key must fit one block; the caller clears the state.
     */
    public static int[] keyed(byte[] key, int pad) {
        int[] w = new int[64];
        for (int i = 0; i < BLOCK_BYTES; i++) {
            w[i >> 2] |= (((i < key.length ? key[i] : 0) ^ pad) & 0xff) << (24 - 8 * (i & 3));
        }
        int[] state = new int[8];
        compress(INITIAL, w, state);
        Arrays.fill(w, 0);
        return state;
    }

    /** HMAC of message under the key whose keyed states are inner and outer; every intermediate is cleared. */
    public static byte[] hmac(int[] inner, int[] outer, byte[] message) {
        int[] innerHash = digest(inner, BLOCK_BYTES, message);
        byte[] innerBytes = toBytes(innerHash);
        byte[] result = outerHash(outer, innerBytes);
        Arrays.fill(innerHash, 0);
        return result;
    }

    /**
     * HMAC of a blob's number (four bytes, big-endian) followed by the first
     * length bytes of data, read in place: a blob's tag without a copy of
     * the blob.
     */
    public static byte[] hmac(int[] inner, int[] outer, int number, byte[] data, int length) {
        int[] h = inner.clone();
        int[] w = new int[64];
        byte[] block = new byte[2 * BLOCK_BYTES];
        block[0] = (byte) (number >>> 24);
        block[1] = (byte) (number >>> 16);
        block[2] = (byte) (number >>> 8);
        block[3] = (byte) number;
        int first = Math.min(length, BLOCK_BYTES - 4);
        System.arraycopy(data, 0, block, 4, first);
        int done = first;
        if (4 + first == BLOCK_BYTES) {
            compressAt(h, block, 0, w);
            while (length - done >= BLOCK_BYTES) {
                compressAt(h, data, done, w);
                done += BLOCK_BYTES;
            }
            System.arraycopy(data, done, block, 0, length - done);
        }
        int tail = (4 + length) % BLOCK_BYTES;
        int padded = pad(block, tail, BLOCK_BYTES + 4L + length);
        for (int at = 0; at < padded; at += BLOCK_BYTES) {
            compressAt(h, block, at, w);
        }
        return outerHash(outer, toBytes(h));
    }

    /** SHA-256 continued from {@code state}, {@code done} bytes (whole blocks) into the message. */
    static int[] digest(int[] state, int done, byte[] message) {
        int whole = message.length / BLOCK_BYTES * BLOCK_BYTES;
        int[] h = state.clone();
        int[] w = new int[64];
        for (int at = 0; at < whole; at += BLOCK_BYTES) {
            compressAt(h, message, at, w);
        }
        byte[] block = new byte[2 * BLOCK_BYTES];
        System.arraycopy(message, whole, block, 0, message.length - whole);
        int padded = pad(block, message.length - whole, (long) done + message.length);
        for (int at = 0; at < padded; at += BLOCK_BYTES) {
            compressAt(h, block, at, w);
        }
        Arrays.fill(block, (byte) 0);
        Arrays.fill(w, 0);
        return h;
    }

    /** SHA-256 of all the stream holds, read in chunks: a file of any size in a few blocks of memory. */
    public static byte[] of(InputStream in) throws IOException {
        int[] h = INITIAL.clone();
        int[] w = new int[64];
        byte[] chunk = new byte[64 * 1024];
        int held = 0;
        long total = 0;
        for (int n; (n = in.read(chunk, held, chunk.length - held)) != -1; ) {
            held += n;
            total += n;
            int whole = held / BLOCK_BYTES * BLOCK_BYTES;
            for (int at = 0; at < whole; at += BLOCK_BYTES) {
                compressAt(h, chunk, at, w);
            }
            System.arraycopy(chunk, whole, chunk, 0, held - whole);
            held -= whole;
        }
        byte[] block = new byte[2 * BLOCK_BYTES];
        System.arraycopy(chunk, 0, block, 0, held);
        int padded = pad(block, held, total);
        for (int at = 0; at < padded; at += BLOCK_BYTES) {
            compressAt(h, block, at, w);
        }
        return toBytes(h);
    }

    private static byte[] outerHash(int[] outer, byte[] innerBytes) {
        int[] outerHash = digest(outer, BLOCK_BYTES, innerBytes);
        byte[] result = toBytes(outerHash);
        Arrays.fill(innerBytes, (byte) 0);
        Arrays.fill(outerHash, 0);
        return result;
    }

    /**
     * Pads the tail bytes at the start of block (which holds two blocks) for a
     * message of totalBytes, returning how many bytes of block to compress.
     */
    private static int pad(byte[] block, int tail, long totalBytes) {
        int padded = tail + 9 <= BLOCK_BYTES ? BLOCK_BYTES : 2 * BLOCK_BYTES;
        block[tail] = (byte) 0x80;
        Arrays.fill(block, tail + 1, padded, (byte) 0);
        long bits = totalBytes * 8;
        for (int i = 0; i < 8; i++) {
            block[padded - 1 - i] = (byte) (bits >>> (8 * i));
        }
        return padded;
    }

    private static void compressAt(int[] h, byte[] data, int at, int[] w) {
        for (int i = 0; i < 16; i++, at += 4) {
            w[i] = (data[at] & 0xff) << 24 | (data[at + 1] & 0xff) << 16 | (data[at + 2] & 0xff) << 8
                    | (data[at + 3] & 0xff);
        }
        compress(h, w, h);
    }

    /** out = the compression of block w[0..15] into state; w is reused as the message schedule. */
    static void compress(int[] state, int[] w, int[] out) {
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

    static byte[] toBytes(int[] words) {
        byte[] bytes = new byte[words.length * 4];
        for (int i = 0; i < bytes.length; i++) {
            bytes[i] = (byte) (words[i >> 2] >>> (24 - 8 * (i & 3)));
        }
        return bytes;
    }
}
