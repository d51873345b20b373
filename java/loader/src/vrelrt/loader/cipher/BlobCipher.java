package vrelrt.loader.cipher;

import java.security.GeneralSecurityException;
import java.util.Arrays;
import java.util.zip.DataFormatException;
import java.util.zip.Inflater;
import javax.crypto.BadPaddingException;
import javax.crypto.IllegalBlockSizeException;
import vrelrt.loader.key.CipherSettings;
import vrelrt.loader.key.KeyMaterial;

/**
 * Opens the sealed blobs of an archive: checks the HMAC-SHA256 tag over the
 * blob number and the ciphertext, decrypts with the key file's transformation
 * and the blob's own IV, then inflates (the packer deflates before it
 * encrypts, since ciphertext does not compress). The number in the MAC stops
 * blobs being swapped between entries; checking the MAC before decrypting
 * means an altered blob is rejected instead of handed to the cipher.
 *
 * <p>The primitives are the loader's own ({@link OwnCipher}) until the
 * runtime's own provider is ready ({@link CipherLookup}), then the runtime's
 * for good: the loader's start never waits for the runtime's providers, and
 * asks for them only once the application has read enough through its own
 * ({@link #RUNTIMES_PAY_OFF}), from when on the application's classes are
 * read at the speed of the runtime's AES and SHA-256. The loader's own keys are cleared at that moment, and so are
 * the key material's copies; a runtime whose own provider cannot be had
 * leaves the loader's own primitives in place for the application's life.
 */
public final class BlobCipher {
    private static final int TAG_BYTES = 32;
    /**
     * What the loader's own primitives decrypt (deflated bytes) before it
     * asks for the runtime's: setting those up costs a cold runtime some 0.04
     * to 0.06 s of processor, and they then read about twice as fast, which a
     * short run, reading well under this, never earns back.
     */
    static final long RUNTIMES_PAY_OFF = 4L << 20;

    private final CipherSettings settings;
    private final KeyMaterial keys;
    private final CipherLookup lookup;
    /** Null once the runtime's primitives have taken over, or the lookup gave up. */
    private OwnCipher own;
    private BlobPrimitives primitives;
    /** What the loader's own primitives have opened so far, until it asks for the runtime's. */
    private long openedByOwn;
    /** One for every blob: reset, never ended, as the runtime's zip files keep theirs. */
    private final Inflater inflater = new Inflater();
    private final byte[] probe = new byte[1];

    public BlobCipher(CipherSettings settings, KeyMaterial keys, CipherLookup lookup) {
        this.settings = settings;
        this.keys = keys;
        this.lookup = lookup;
        this.own = new OwnCipher(settings, keys);
        this.primitives = own;
    }

    /** A MAC mismatch, or a blob that passed its MAC yet does not decode. */
    public static final class IntegrityException extends GeneralSecurityException {
        private static final long serialVersionUID = 1L;

        IntegrityException(String message) {
            super(message);
        }
    }

    /**
     * The blob's plain bytes: exactly plainSize of them, or, where the size is
     * not known (plainSize negative, the index), as many as it inflates to up
     * to maxPlain. Several class-loading threads may ask at once; they take
     * turns with the one set of primitives. Every copy of the plaintext made on
     * the way is cleared but the result, which the caller owns.
     */
    public synchronized byte[] open(int blob, byte[] sealed, int plainSize, int maxPlain) throws GeneralSecurityException {
        takeOverWhenReady();
        int length = sealed.length - TAG_BYTES;
        if (length < 0) {
            throw new IntegrityException("too short to hold its tag");
        }
        byte[] expected = primitives.tag(blob, sealed, length);
        int difference = 0;
        for (int i = 0; i < TAG_BYTES; i++) {
            difference |= expected[i] ^ sealed[length + i];
        }
        if (difference != 0) {
            throw new IntegrityException("failed its integrity check");
        }
        byte[] deflated = new byte[length];
        try {
            int deflatedLength;
            try {
                deflatedLength = primitives.decrypt(blob, sealed, length, deflated);
            } catch (BadPaddingException | IllegalBlockSizeException e) {
                throw new IntegrityException("does not decrypt");
            }
            inflater.reset();
            inflater.setInput(deflated, 0, deflatedLength);
            countOwn(deflatedLength);
            return plainSize >= 0 ? inflateExactly(plainSize) : inflateUpTo(maxPlain, deflatedLength);
        } finally {
            Arrays.fill(deflated, (byte) 0);
        }
    }

    /**
     * The first blob opened once the lookup is done hands the work to the
     * runtime's primitives, or, if it found none, leaves it with the
     * loader's own for good.
     */
    private void takeOverWhenReady() {
        if (own == null || !lookup.isDone()) {
            return;
        }
        RuntimeCipher runtime = lookup.keyed(settings, keys);
        if (runtime != null) {
            own.forget();
            primitives = runtime;
        } else {
            keys.forgetKeys();
        }
        own = null;
    }

    private void countOwn(int length) {
        if (primitives == own && openedByOwn < RUNTIMES_PAY_OFF) {
            openedByOwn += length;
            if (openedByOwn >= RUNTIMES_PAY_OFF) {
                lookup.want();
            }
        }
    }

    /** Into one array of the entry's size, which the index gives: no copy, no second array. */
    private byte[] inflateExactly(int size) throws IntegrityException {
        byte[] out = new byte[size];
        boolean inflated = false;
        try {
            if (inflateInto(out, 0) < size) {
                throw new IntegrityException("inflates to fewer bytes than its entry holds");
            }
            requireEnd("inflates past the size its entry holds");
            inflated = true;
            return out;
        } finally {
            if (!inflated) {
                Arrays.fill(out, (byte) 0);
            }
        }
    }

    /**
     * Into an array that starts at four times the deflated size and doubles,
     * so a blob costs memory in proportion to what it holds, not to the
     * ceiling. Outgrown arrays are cleared as they are left behind, and so is
     * the last one when the result is a shorter copy or the stream is refused.
     */
    private byte[] inflateUpTo(int maxPlain, int deflatedLength) throws IntegrityException {
        byte[] out = new byte[(int) Math.min(4L * deflatedLength + 64, maxPlain)];
        int length = 0;
        boolean inflated = false;
        try {
            while (!inflater.finished()) {
                length = inflateInto(out, length);
                if (length < out.length) {
                    continue;
                }
                if (out.length == maxPlain) {
                    requireEnd("inflates past the largest entry an archive holds");
                    break;
                }
                byte[] outgrown = out;
                out = Arrays.copyOf(outgrown, (int) Math.min(2L * outgrown.length, maxPlain));
                Arrays.fill(outgrown, (byte) 0);
            }
            inflated = true;
        } finally {
            if (!inflated) {
                Arrays.fill(out, (byte) 0);
            }
        }
        if (length == out.length) {
            return out;
        }
        byte[] exact = Arrays.copyOf(out, length);
        Arrays.fill(out, (byte) 0);
        return exact;
    }

    /** Inflates into out from offset until the stream ends or out is full; returns the length filled. */
    private int inflateInto(byte[] out, int offset) throws IntegrityException {
        int length = offset;
        try {
            while (!inflater.finished() && length < out.length) {
                int n = inflater.inflate(out, length, out.length - length);
                // An empty entry's stream ends on a call that inflates nothing.
                if (n == 0 && !inflater.finished() && (inflater.needsInput() || inflater.needsDictionary())) {
                    throw new IntegrityException("is cut short");
                }
                length += n;
            }
            return length;
        } catch (DataFormatException e) {
            throw new IntegrityException("does not decompress");
        }
    }

    /** A full array is tried for one byte more, which must not come: the stream must end there. */
    private void requireEnd(String past) throws IntegrityException {
        try {
            while (!inflater.finished()) {
                if (inflater.inflate(probe) > 0) {
                    probe[0] = 0;
                    throw new IntegrityException(past);
                }
                if (!inflater.finished() && (inflater.needsInput() || inflater.needsDictionary())) {
                    throw new IntegrityException("is cut short");
                }
            }
        } catch (DataFormatException e) {
            throw new IntegrityException("does not decompress");
        }
    }
}
