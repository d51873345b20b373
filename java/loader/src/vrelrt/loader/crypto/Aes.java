package vrelrt.loader.crypto;

import java.util.Arrays;

/**
 * The AES block cipher (FIPS 197), one direction per instance, with the
 * usual tables that fold SubBytes, ShiftRows and MixColumns into four
 * lookups per column. The tables are computed once from the field
 * arithmetic rather than written out. Blocks are taken and given as bytes
 * at an offset, so the modes work in the caller's arrays.
 *
 * <p>Lookups indexed by secret bytes take time that depends on the cache;
 * whoever could measure that runs on the machine and can read the key from
 * memory in any case (see the README on what the protection does not do).
 */
public final class Aes {
    public static final int BLOCK_BYTES = 16;
    private static final int[] SBOX = new int[256];
    private static final int[] INVERSE_SBOX = new int[256];
    private static final int[][] ENCRYPT = new int[4][256];
    private static final int[][] DECRYPT = new int[4][256];

    static {
        // Walks the field's multiplicative group with generator 3, keeping p * q = 1:
        // the S-box is the affine map of each element's inverse.
        int p = 1;
        int q = 1;
        do {
            p = (p ^ times2(p)) & 0xff;
            q ^= q << 1;
            q ^= q << 2;
            q ^= q << 4;
            q &= 0xff;
            if ((q & 0x80) != 0) {
                q ^= 0x09;
            }
            int affine = q ^ rotateByte(q, 1) ^ rotateByte(q, 2) ^ rotateByte(q, 3) ^ rotateByte(q, 4);
            SBOX[p] = (affine ^ 0x63) & 0xff;
        } while (p != 1);
        SBOX[0] = 0x63;
        for (int x = 0; x < 256; x++) {
            INVERSE_SBOX[SBOX[x]] = x;
        }
        for (int x = 0; x < 256; x++) {
            int s = SBOX[x];
            int e = times(s, 2) << 24 | s << 16 | s << 8 | times(s, 3);
            int i = INVERSE_SBOX[x];
            int d = times(i, 14) << 24 | times(i, 9) << 16 | times(i, 13) << 8 | times(i, 11);
            for (int t = 0; t < 4; t++) {
                ENCRYPT[t][x] = Integer.rotateRight(e, 8 * t);
                DECRYPT[t][x] = Integer.rotateRight(d, 8 * t);
            }
        }
    }

    private final int[] roundKeys;
    private final int rounds;
    private final boolean decrypting;

    private Aes(int[] roundKeys, int rounds, boolean decrypting) {
        this.roundKeys = roundKeys;
        this.rounds = rounds;
        this.decrypting = decrypting;
    }

    /** For CTR and GCM, which only ever encrypt. The caller clears key; the instance keeps its schedule. */
    public static Aes forEncryption(byte[] key) {
        return new Aes(expand(key), key.length / 4 + 6, false);
    }

    /** For CBC: the encryption schedule in reverse, its inner rounds through InvMixColumns. */
    public static Aes forDecryption(byte[] key) {
        int[] forward = expand(key);
        int rounds = key.length / 4 + 6;
        int[] reverse = new int[forward.length];
        for (int round = 0; round <= rounds; round++) {
            for (int j = 0; j < 4; j++) {
                int word = forward[4 * (rounds - round) + j];
                if (round > 0 && round < rounds) {
                    // DECRYPT[t][SBOX[b]] is b times InvMixColumns' coefficients.
                    word = DECRYPT[0][SBOX[word >>> 24]] ^ DECRYPT[1][SBOX[(word >>> 16) & 0xff]]
                            ^ DECRYPT[2][SBOX[(word >>> 8) & 0xff]] ^ DECRYPT[3][SBOX[word & 0xff]];
                }
                reverse[4 * round + j] = word;
            }
        }
        Arrays.fill(forward, 0);
        return new Aes(reverse, rounds, true);
    }

    /** Clears the key schedule; the instance is of no use after. */
    public void forget() {
        Arrays.fill(roundKeys, 0);
    }

    /** The key schedule (FIPS 197, 5.2) for a key of 16, 24 or 32 bytes. */
    private static int[] expand(byte[] key) {
        int nk = key.length / 4;
        int[] w = new int[4 * (nk + 7)];
        for (int i = 0; i < nk; i++) {
            w[i] = word(key, 4 * i);
        }
        int rcon = 1;
        for (int i = nk; i < w.length; i++) {
            int t = w[i - 1];
            if (i % nk == 0) {
                t = substitute(Integer.rotateLeft(t, 8)) ^ (rcon << 24);
                rcon = times2(rcon);
            } else if (nk > 6 && i % nk == 4) {
                t = substitute(t);
            }
            w[i] = w[i - nk] ^ t;
        }
        return w;
    }

    /** One block from in at inOff to out at outOff, which may be the same place. */
    public void encryptBlock(byte[] in, int inOff, byte[] out, int outOff) {
        int[] k = roundKeys;
        int[] t0 = ENCRYPT[0], t1 = ENCRYPT[1], t2 = ENCRYPT[2], t3 = ENCRYPT[3];
        int s0 = word(in, inOff) ^ k[0];
        int s1 = word(in, inOff + 4) ^ k[1];
        int s2 = word(in, inOff + 8) ^ k[2];
        int s3 = word(in, inOff + 12) ^ k[3];
        int at = 4;
        for (int round = 1; round < rounds; round++, at += 4) {
            int a = t0[s0 >>> 24] ^ t1[(s1 >>> 16) & 0xff] ^ t2[(s2 >>> 8) & 0xff] ^ t3[s3 & 0xff] ^ k[at];
            int b = t0[s1 >>> 24] ^ t1[(s2 >>> 16) & 0xff] ^ t2[(s3 >>> 8) & 0xff] ^ t3[s0 & 0xff] ^ k[at + 1];
            int c = t0[s2 >>> 24] ^ t1[(s3 >>> 16) & 0xff] ^ t2[(s0 >>> 8) & 0xff] ^ t3[s1 & 0xff] ^ k[at + 2];
            int d = t0[s3 >>> 24] ^ t1[(s0 >>> 16) & 0xff] ^ t2[(s1 >>> 8) & 0xff] ^ t3[s2 & 0xff] ^ k[at + 3];
            s0 = a;
            s1 = b;
            s2 = c;
            s3 = d;
        }
        putWord(lastRound(SBOX, s0, s1, s2, s3) ^ k[at], out, outOff);
        putWord(lastRound(SBOX, s1, s2, s3, s0) ^ k[at + 1], out, outOff + 4);
        putWord(lastRound(SBOX, s2, s3, s0, s1) ^ k[at + 2], out, outOff + 8);
        putWord(lastRound(SBOX, s3, s0, s1, s2) ^ k[at + 3], out, outOff + 12);
    }

    /** The inverse of {@link #encryptBlock}, for an instance made {@link #forDecryption}. */
    public void decryptBlock(byte[] in, int inOff, byte[] out, int outOff) {
        int[] k = roundKeys;
        int[] t0 = DECRYPT[0], t1 = DECRYPT[1], t2 = DECRYPT[2], t3 = DECRYPT[3];
        int s0 = word(in, inOff) ^ k[0];
        int s1 = word(in, inOff + 4) ^ k[1];
        int s2 = word(in, inOff + 8) ^ k[2];
        int s3 = word(in, inOff + 12) ^ k[3];
        int at = 4;
        for (int round = 1; round < rounds; round++, at += 4) {
            int a = t0[s0 >>> 24] ^ t1[(s3 >>> 16) & 0xff] ^ t2[(s2 >>> 8) & 0xff] ^ t3[s1 & 0xff] ^ k[at];
            int b = t0[s1 >>> 24] ^ t1[(s0 >>> 16) & 0xff] ^ t2[(s3 >>> 8) & 0xff] ^ t3[s2 & 0xff] ^ k[at + 1];
            int c = t0[s2 >>> 24] ^ t1[(s1 >>> 16) & 0xff] ^ t2[(s0 >>> 8) & 0xff] ^ t3[s3 & 0xff] ^ k[at + 2];
            int d = t0[s3 >>> 24] ^ t1[(s2 >>> 16) & 0xff] ^ t2[(s1 >>> 8) & 0xff] ^ t3[s0 & 0xff] ^ k[at + 3];
            s0 = a;
            s1 = b;
            s2 = c;
            s3 = d;
        }
        putWord(lastRound(INVERSE_SBOX, s0, s3, s2, s1) ^ k[at], out, outOff);
        putWord(lastRound(INVERSE_SBOX, s1, s0, s3, s2) ^ k[at + 1], out, outOff + 4);
        putWord(lastRound(INVERSE_SBOX, s2, s1, s0, s3) ^ k[at + 2], out, outOff + 8);
        putWord(lastRound(INVERSE_SBOX, s3, s2, s1, s0) ^ k[at + 3], out, outOff + 12);
    }

    public boolean decrypts() {
        return decrypting;
    }

    /** The last round's column: one S-box byte from each of the four words, without MixColumns. */
    private static int lastRound(int[] box, int a, int b, int c, int d) {
        return box[a >>> 24] << 24 | box[(b >>> 16) & 0xff] << 16 | box[(c >>> 8) & 0xff] << 8 | box[d & 0xff];
    }

    private static int substitute(int word) {
        return lastRound(SBOX, word, word, word, word);
    }

    private static int word(byte[] b, int at) {
        return (b[at] & 0xff) << 24 | (b[at + 1] & 0xff) << 16 | (b[at + 2] & 0xff) << 8 | (b[at + 3] & 0xff);
    }

    private static void putWord(int word, byte[] b, int at) {
        b[at] = (byte) (word >>> 24);
        b[at + 1] = (byte) (word >>> 16);
        b[at + 2] = (byte) (word >>> 8);
        b[at + 3] = (byte) word;
    }

    private static int times2(int x) {
        return ((x << 1) ^ ((x & 0x80) != 0 ? 0x1b : 0)) & 0xff;
    }

    /** x times y in the field, y small. */
    private static int times(int x, int y) {
        int product = 0;
        for (; y != 0; y >>>= 1, x = times2(x)) {
            if ((y & 1) != 0) {
                product ^= x;
            }
        }
        return product;
    }

    private static int rotateByte(int x, int by) {
        return ((x << by) | (x >>> (8 - by))) & 0xff;
    }
}
