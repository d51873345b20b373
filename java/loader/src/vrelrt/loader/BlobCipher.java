package vrelrt.loader;

import java.io.ByteArrayOutputStream;
import java.security.GeneralSecurityException;
import java.security.InvalidAlgorithmParameterException;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.security.spec.AlgorithmParameterSpec;
import java.util.Arrays;
import java.util.Locale;
import java.util.zip.DataFormatException;
import java.util.zip.Deflater;
import java.util.zip.Inflater;
import javax.crypto.BadPaddingException;
import javax.crypto.Cipher;
import javax.crypto.IllegalBlockSizeException;
import javax.crypto.Mac;
import javax.crypto.NoSuchPaddingException;
import javax.crypto.SecretKey;
import javax.crypto.spec.GCMParameterSpec;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;

/**
 * Turns one archive entry into a sealed blob and back: deflate (ciphertext
 * does not compress, so it happens first), encrypt with the configured
 * transformation and a per-blob IV, then append HMAC-SHA256 over the blob
 * number and the ciphertext. The number in the MAC stops blobs being swapped
 * between entries; checking the MAC before decrypting means an altered blob is
 * rejected instead of handed to the cipher.
 * One cipher and one MAC serve every blob: a lookup of either costs more than
 * decrypting a class.
 */
public final class BlobCipher {
    static final String HMAC = "HmacSHA256";
    private static final int TAG_BYTES = 32;
    private static final int GCM_TAG_BITS = 128;

    private final CipherSettings settings;
    private final KeyMaterial keys;
    private final SecretKey cipherKey;
    private final boolean gcm;
    private final Cipher cipher;
    private final Mac mac;

    public BlobCipher(CipherSettings settings, KeyMaterial keys) throws GeneralSecurityException {
        this(settings, keys, Cipher.getInstance(settings.transformation), Mac.getInstance(HMAC));
    }

    /** Takes a cipher of the settings' transformation and an HMAC-SHA256, neither yet keyed. */
    BlobCipher(CipherSettings settings, KeyMaterial keys, Cipher cipher, Mac mac) throws GeneralSecurityException {
        this.settings = settings;
        this.keys = keys;
        this.cipherKey = new SecretKeySpec(keys.cipherKey(settings.keyBytes()), keyAlgorithm(settings.transformation));
        String[] parts = settings.transformation.split("/");
        this.gcm = parts.length > 1 && parts[1].toUpperCase(Locale.ROOT).equals("GCM");
        this.cipher = cipher;
        this.mac = mac;
        mac.init(new SecretKeySpec(keys.macKey(), HMAC));
    }

    /** Lets a caller fail fast, before paying for key derivation. */
    public static void requireAvailable(String transformation) throws NoSuchAlgorithmException, NoSuchPaddingException {
        Cipher.getInstance(transformation);
    }

    /** A MAC mismatch, or a blob that passed its MAC yet does not decode. */
    public static final class IntegrityException extends GeneralSecurityException {
        private static final long serialVersionUID = 1L;

        IntegrityException(String message) {
            super(message);
        }
    }

    public synchronized byte[] seal(int blob, byte[] plain) throws GeneralSecurityException {
        initCipher(Cipher.ENCRYPT_MODE, blob);
        byte[] ciphertext = cipher.doFinal(deflate(plain));
        byte[] sealed = Arrays.copyOf(ciphertext, ciphertext.length + TAG_BYTES);
        System.arraycopy(tag(blob, ciphertext, ciphertext.length), 0, sealed, ciphertext.length, TAG_BYTES);
        return sealed;
    }

    /**
     * Refuses a blob that would inflate past maxPlain bytes. Several
     * class-loading threads may ask at once; they take turns with the one
     * cipher and MAC. The caller hands over {@code sealed}: it is let go once
     * decrypted, so a large entry is never held sealed, decrypted and
     * inflated at once.
     */
    public synchronized byte[] open(int blob, byte[] sealed, int maxPlain) throws GeneralSecurityException {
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
            initCipher(Cipher.DECRYPT_MODE, blob);
            compressed = cipher.doFinal(sealed, 0, length);
        } catch (BadPaddingException | IllegalBlockSizeException e) {
            throw new IntegrityException("does not decrypt");
        }
        sealed = null;
        return inflate(compressed, maxPlain);
    }

    private byte[] tag(int blob, byte[] data, int length) {
        mac.update(new byte[] {(byte) (blob >>> 24), (byte) (blob >>> 16), (byte) (blob >>> 8), (byte) blob});
        mac.update(data, 0, length);
        return mac.doFinal();
    }

    private void initCipher(int mode, int blob) throws GeneralSecurityException {
        if (settings.ivBits == 0) {
            cipher.init(mode, cipherKey);
            // Left without an IV, an encrypting cipher that needs one invents a
            // random one, which the loader could never reproduce.
            if (mode == Cipher.ENCRYPT_MODE && cipher.getIV() != null) {
                throw new InvalidAlgorithmParameterException("this transformation needs an IV but the IV size is 0");
            }
        } else {
            cipher.init(mode, cipherKey, parameters(keys.iv(blob, settings.ivBytes())));
        }
    }

    private AlgorithmParameterSpec parameters(byte[] iv) {
        return gcm ? new GCMParameterSpec(GCM_TAG_BITS, iv) : new IvParameterSpec(iv);
    }

    private static String keyAlgorithm(String transformation) {
        int slash = transformation.indexOf('/');
        return slash < 0 ? transformation : transformation.substring(0, slash);
    }

    private static byte[] deflate(byte[] plain) {
        Deflater deflater = new Deflater(Deflater.BEST_COMPRESSION);
        try {
            deflater.setInput(plain);
            deflater.finish();
            ByteArrayOutputStream out = new ByteArrayOutputStream(plain.length / 2 + 64);
            byte[] chunk = new byte[8192];
            while (!deflater.finished()) {
                out.write(chunk, 0, deflater.deflate(chunk));
            }
            return out.toByteArray();
        } finally {
            deflater.end();
        }
    }

    /**
     * Inflates into an array that starts at the compressed size and doubles,
     * so a blob costs memory in proportion to what it holds, not to the
     * ceiling. A stream that fills maxPlain is tried for one byte more.
     */
    private static byte[] inflate(byte[] compressed, int maxPlain) throws IntegrityException {
        Inflater inflater = new Inflater();
        byte[] out = new byte[(int) Math.min(compressed.length + 64L, maxPlain)];
        int length = 0;
        try {
            inflater.setInput(compressed);
            byte[] probe = new byte[1];
            while (!inflater.finished()) {
                if (length == out.length && length < maxPlain) {
                    out = Arrays.copyOf(out, (int) Math.min(2L * length, maxPlain));
                }
                boolean full = length == out.length;
                int n = full ? inflater.inflate(probe) : inflater.inflate(out, length, out.length - length);
                if (n == 0 && (inflater.needsInput() || inflater.needsDictionary())) {
                    throw new IntegrityException("is cut short");
                }
                if (full && n > 0) {
                    throw new IntegrityException("inflates past the largest entry an archive holds");
                }
                length += n;
            }
        } catch (DataFormatException e) {
            throw new IntegrityException("does not decompress");
        } finally {
            inflater.end();
        }
        return length == out.length ? out : Arrays.copyOf(out, length);
    }
}
