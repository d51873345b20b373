package vrelrt.loader;

import java.security.GeneralSecurityException;
import java.security.MessageDigest;
import java.util.Arrays;
import java.util.Locale;
import java.util.zip.DataFormatException;
import java.util.zip.Inflater;
import javax.crypto.BadPaddingException;
import javax.crypto.Cipher;
import javax.crypto.IllegalBlockSizeException;
import javax.crypto.Mac;
import javax.crypto.SecretKey;
import javax.crypto.spec.GCMParameterSpec;
import javax.crypto.spec.IvParameterSpec;

/**
 * Opens the sealed blobs of an archive: checks the HMAC-SHA256 tag over the
 * blob number and the ciphertext, decrypts with the key file's transformation
 * and the blob's own IV, then inflates (the packer deflates before it
 * encrypts, since ciphertext does not compress). The number in the MAC stops
 * blobs being swapped between entries; checking the MAC before decrypting
 * means an altered blob is rejected instead of handed to the cipher.
 * One cipher and one MAC serve every blob: a lookup of either costs more than
 * decrypting a class. The packer seals with the same two primitives,
 * {@link #cipherFor} and {@link #tag}.
 */
public final class BlobCipher {
    public static final String HMAC = "HmacSHA256";
    private static final int TAG_BYTES = 32;
    private static final int GCM_TAG_BITS = 128;

    private final KeyMaterial keys;
    private final int ivBytes;
    private final SecretKey cipherKey;
    private final boolean gcm;
    private final Cipher cipher;
    private final Mac mac;

    /**
     * Takes a cipher of the settings' transformation and an HMAC-SHA256,
     * neither yet keyed, and keys them; the key material's own copies of the
     * two keys are cleared then, since the cipher and MAC hold theirs.
     */
    public BlobCipher(CipherSettings settings, KeyMaterial keys, Cipher cipher, Mac mac) throws GeneralSecurityException {
        this.keys = keys;
        this.ivBytes = settings.ivBytes();
        this.cipherKey = keys.cipherKey(keyAlgorithm(settings.transformation));
        String[] parts = settings.transformation.split("/");
        this.gcm = parts.length > 1 && parts[1].toUpperCase(Locale.ROOT).equals("GCM");
        this.cipher = cipher;
        this.mac = mac;
        try {
            mac.init(keys.macKey());
        } finally {
            keys.forgetKeys();
        }
    }

    /** A MAC mismatch, or a blob that passed its MAC yet does not decode. */
    static final class IntegrityException extends GeneralSecurityException {
        private static final long serialVersionUID = 1L;

        IntegrityException(String message) {
            super(message);
        }
    }

    /**
     * Refuses a blob that would inflate past maxPlain bytes. Several
     * class-loading threads may ask at once; they take turns with the one
     * cipher and MAC. The caller hands over {@code sealed}: it is let go once
     * decrypted, so a large entry is never held sealed, decrypted and
     * inflated at once. Every copy of the plaintext made on the way is
     * cleared but the result, which the caller owns.
     */
    synchronized byte[] open(int blob, byte[] sealed, int maxPlain) throws GeneralSecurityException {
        int length = sealed.length - TAG_BYTES;
        if (length < 0) {
            throw new IntegrityException("too short to hold its tag");
        }
        byte[] expected = tag(blob, sealed, length);
        if (!MessageDigest.isEqual(expected, Arrays.copyOfRange(sealed, length, sealed.length))) {
            throw new IntegrityException("failed its integrity check");
        }
        byte[] compressed;
        try {
            compressed = cipherFor(Cipher.DECRYPT_MODE, blob).doFinal(sealed, 0, length);
        } catch (BadPaddingException | IllegalBlockSizeException e) {
            throw new IntegrityException("does not decrypt");
        }
        sealed = null;
        try {
            return inflate(compressed, maxPlain);
        } finally {
            Arrays.fill(compressed, (byte) 0);
        }
    }

    /** The one cipher, keyed for this blob; callers hold this object's lock while they use it. */
    public Cipher cipherFor(int mode, int blob) throws GeneralSecurityException {
        byte[] iv = keys.iv(blob, ivBytes);
        cipher.init(mode, cipherKey, gcm ? new GCMParameterSpec(GCM_TAG_BITS, iv) : new IvParameterSpec(iv));
        return cipher;
    }

    /** The blob's tag over the first length bytes of data; callers hold this object's lock. */
    public byte[] tag(int blob, byte[] data, int length) {
        mac.update(new byte[] {(byte) (blob >>> 24), (byte) (blob >>> 16), (byte) (blob >>> 8), (byte) blob});
        mac.update(data, 0, length);
        return mac.doFinal();
    }

    private static String keyAlgorithm(String transformation) {
        int slash = transformation.indexOf('/');
        return slash < 0 ? transformation : transformation.substring(0, slash);
    }

    /**
     * Inflates into an array that starts at the compressed size and doubles,
     * so a blob costs memory in proportion to what it holds, not to the
     * ceiling. A stream that fills maxPlain is tried for one byte more.
     * Outgrown arrays are cleared as they are left behind, and so is the
     * last one when the result is a shorter copy or the stream is refused.
     */
    private static byte[] inflate(byte[] compressed, int maxPlain) throws IntegrityException {
        Inflater inflater = new Inflater();
        byte[] out = new byte[(int) Math.min(compressed.length + 64L, maxPlain)];
        int length = 0;
        boolean inflated = false;
        try {
            inflater.setInput(compressed);
            byte[] probe = new byte[1];
            while (!inflater.finished()) {
                if (length == out.length && length < maxPlain) {
                    byte[] outgrown = out;
                    out = Arrays.copyOf(outgrown, (int) Math.min(2L * length, maxPlain));
                    Arrays.fill(outgrown, (byte) 0);
                }
                boolean full = length == out.length;
                int n = full ? inflater.inflate(probe) : inflater.inflate(out, length, out.length - length);
                // An empty entry's stream ends on a call that inflates nothing.
                if (n == 0 && !inflater.finished() && (inflater.needsInput() || inflater.needsDictionary())) {
                    throw new IntegrityException("is cut short");
                }
                if (full && n > 0) {
                    throw new IntegrityException("inflates past the largest entry an archive holds");
                }
                length += n;
            }
            inflated = true;
        } catch (DataFormatException e) {
            throw new IntegrityException("does not decompress");
        } finally {
            inflater.end();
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
}
