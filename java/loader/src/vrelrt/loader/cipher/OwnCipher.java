package vrelrt.loader.cipher;

import java.util.Arrays;
import java.util.Locale;
import javax.crypto.AEADBadTagException;
import javax.crypto.BadPaddingException;
import javax.crypto.IllegalBlockSizeException;
import vrelrt.loader.crypto.Aes;
import vrelrt.loader.crypto.Sha256;
import vrelrt.loader.key.CipherSettings;
import vrelrt.loader.key.KeyMaterial;

/**
 * The key block's transformation and HMAC-SHA256 written out, giving what
 * the runtime's SunJCE gives for AES/CBC/PKCS5Padding (the IV XORed into the
 * first block), AES/CTR/NoPadding (the IV the first counter block, counted
 * up as one 128-bit number) and AES/GCM/NoPadding (a 128-bit tag after the
 * ciphertext, counted up in its last 32 bits from the block after J0). The
 * loader opens its index and first entries with it from the moment the keys
 * are derived, while the runtime's own provider is still being set up; that
 * one takes over once ready ({@link BlobCipher}), being about ten times as
 * fast once compiled.
 *
 * <p>GCM's own tag is not checked here: the blob's HMAC, checked first,
 * covers the ciphertext and that tag together, so a tag that fails after
 * the HMAC passed is one the packer wrote wrong.
 */
public final class OwnCipher implements BlobPrimitives {
    private static final int CBC = 0;
    private static final int CTR = 1;
    private static final int GCM = 2;

    private final int mode;
    private final Aes aes;
    private final int ivBytes;
    private final KeyMaterial keys;
    private final int[] macInner;
    private final int[] macOuter;
    /** GCM's hash key E(0), for the J0 of an IV that is not 96 bits. */
    private final long[] hashKey;

    public OwnCipher(CipherSettings settings, KeyMaterial keys) {
        String name = settings.transformation.split("/")[1].toUpperCase(Locale.ROOT);
        this.mode = name.equals("CBC") ? CBC : name.equals("CTR") ? CTR : GCM;
        this.ivBytes = settings.ivBytes();
        this.keys = keys;
        byte[] cipherKey = keys.cipherKeyBytes();
        byte[] macKey = keys.macKeyBytes();
        try {
            this.aes = mode == CBC ? Aes.forDecryption(cipherKey) : Aes.forEncryption(cipherKey);
            this.macInner = Sha256.keyed(macKey, Sha256.INNER_PAD);
            this.macOuter = Sha256.keyed(macKey, Sha256.OUTER_PAD);
        } finally {
            Arrays.fill(cipherKey, (byte) 0);
            Arrays.fill(macKey, (byte) 0);
        }
        this.hashKey = mode == GCM ? hashKey(aes) : null;
    }

    /** Clears every key this cipher holds; it is of no use after. */
    void forget() {
        aes.forget();
        Arrays.fill(macInner, 0);
        Arrays.fill(macOuter, 0);
        if (hashKey != null) {
            Arrays.fill(hashKey, 0);
        }
    }

    @Override
    public byte[] tag(int blob, byte[] data, int length) {
        return Sha256.hmac(macInner, macOuter, blob, data, length);
    }

    @Override
    public int decrypt(int blob, byte[] sealed, int length, byte[] out)
            throws BadPaddingException, IllegalBlockSizeException {
        return decrypt(keys.iv(blob, ivBytes), sealed, length, out);
    }

    /** The same under a given IV, which this may count up in place. */
    int decrypt(byte[] iv, byte[] sealed, int length, byte[] out) throws BadPaddingException, IllegalBlockSizeException {
        if (mode == CBC) {
            return cbc(iv, sealed, length, out);
        }
        if (mode == CTR) {
            counter(iv, sealed, length, out, false);
            return length;
        }
        if (length < Aes.BLOCK_BYTES) {
            throw new AEADBadTagException("shorter than its tag");
        }
        byte[] counter = j0(iv);
        increment(counter, 12);
        counter(counter, sealed, length - Aes.BLOCK_BYTES, out, true);
        return length - Aes.BLOCK_BYTES;
    }

    private int cbc(byte[] iv, byte[] sealed, int length, byte[] out)
            throws BadPaddingException, IllegalBlockSizeException {
        // Nothing decrypts to nothing, as SunJCE has it.
        if (length == 0) {
            return 0;
        }
        if (length % Aes.BLOCK_BYTES != 0) {
            throw new IllegalBlockSizeException("not whole blocks");
        }
        for (int at = 0; at < length; at += Aes.BLOCK_BYTES) {
            aes.decryptBlock(sealed, at, out, at);
            for (int j = 0; j < Aes.BLOCK_BYTES; j++) {
                out[at + j] ^= at == 0 ? iv[j] : sealed[at - Aes.BLOCK_BYTES + j];
            }
        }
        int pad = out[length - 1] & 0xff;
        boolean padded = pad >= 1 && pad <= Aes.BLOCK_BYTES;
        for (int j = 1; padded && j <= pad; j++) {
            padded = (out[length - j] & 0xff) == pad;
        }
        if (!padded) {
            Arrays.fill(out, 0, length, (byte) 0);
            throw new BadPaddingException("bad padding");
        }
        return length - pad;
    }

    /**
     * XORs the keystream of counter blocks from counter into out; the
     * counter is counted up in its last four bytes for GCM, in all sixteen
     * for CTR.
     */
    private void counter(byte[] counter, byte[] in, int length, byte[] out, boolean last32) {
        byte[] stream = new byte[Aes.BLOCK_BYTES];
        for (int at = 0; at < length; at += Aes.BLOCK_BYTES) {
            aes.encryptBlock(counter, 0, stream, 0);
            int n = Math.min(Aes.BLOCK_BYTES, length - at);
            for (int j = 0; j < n; j++) {
                out[at + j] = (byte) (in[at + j] ^ stream[j]);
            }
            increment(counter, last32 ? 12 : 0);
        }
        Arrays.fill(stream, (byte) 0);
    }

    /** Counts the big-endian number in counter[from..16] up by one, wrapping. */
    private static void increment(byte[] counter, int from) {
        int i = Aes.BLOCK_BYTES - 1;
        while (i >= from && ++counter[i] == 0) {
            i--;
        }
    }

    /** GCM's first counter block: the IV and 1 for a 96-bit IV, else GHASH of the IV and its length. */
    private byte[] j0(byte[] iv) {
        byte[] j0 = new byte[Aes.BLOCK_BYTES];
        if (iv.length == 12) {
            System.arraycopy(iv, 0, j0, 0, 12);
            j0[15] = 1;
            return j0;
        }
        long high = 0;
        long low = 0;
        for (int at = 0; at < iv.length; at += Aes.BLOCK_BYTES) {
            high ^= half(iv, at);
            low ^= half(iv, at + 8);
            long[] product = times(high, low);
            high = product[0];
            low = product[1];
        }
        long[] product = times(high, low ^ (long) iv.length * 8);
        for (int i = 0; i < 8; i++) {
            j0[i] = (byte) (product[0] >>> (56 - 8 * i));
            j0[8 + i] = (byte) (product[1] >>> (56 - 8 * i));
        }
        return j0;
    }

    /** Eight bytes of data from at as a big-endian long, zero past its end. */
    private static long half(byte[] data, int at) {
        long value = 0;
        for (int i = 0; i < 8; i++) {
            value = value << 8 | (at + i < data.length ? data[at + i] & 0xff : 0);
        }
        return value;
    }

    /** (high, low) times the hash key in GCM's field (NIST SP 800-38D, algorithm 1). */
    private long[] times(long high, long low) {
        long zHigh = 0;
        long zLow = 0;
        long vHigh = hashKey[0];
        long vLow = hashKey[1];
        for (int i = 0; i < 128; i++) {
            long bit = i < 64 ? high >>> (63 - i) : low >>> (127 - i);
            if ((bit & 1) != 0) {
                zHigh ^= vHigh;
                zLow ^= vLow;
            }
            boolean carry = (vLow & 1) != 0;
            vLow = vLow >>> 1 | vHigh << 63;
            vHigh >>>= 1;
            if (carry) {
                vHigh ^= 0xe100000000000000L;
            }
        }
        return new long[] {zHigh, zLow};
    }

    private static long[] hashKey(Aes aes) {
        byte[] block = new byte[Aes.BLOCK_BYTES];
        aes.encryptBlock(block, 0, block, 0);
        long[] key = {half(block, 0), half(block, 8)};
        Arrays.fill(block, (byte) 0);
        return key;
    }
}
