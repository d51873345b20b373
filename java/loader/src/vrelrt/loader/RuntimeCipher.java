package vrelrt.loader;

import java.security.GeneralSecurityException;
import java.security.SecureRandom;
import java.security.spec.AlgorithmParameterSpec;
import java.util.Locale;
import javax.crypto.Cipher;
import javax.crypto.Mac;
import javax.crypto.SecretKey;
import javax.crypto.spec.GCMParameterSpec;
import javax.crypto.spec.IvParameterSpec;

/**
 * A blob's primitives through a provider's Cipher and Mac: the packer's,
 * which seals with them, and the loader's once the runtime's own provider
 * is ready ({@link CipherLookup}). Once compiled, the runtime's AES and
 * SHA-256 use the processor's own instructions.
 */
public final class RuntimeCipher implements BlobPrimitives {
    public static final String HMAC = "HmacSHA256";
    private static final int GCM_TAG_BITS = 128;

    private final KeyMaterial keys;
    private final int ivBytes;
    private final SecretKey cipherKey;
    private final boolean gcm;
    private final Cipher cipher;
    private final Mac mac;
    /** Passed to every init, so the cipher never asks the provider list for a random source of its own. */
    private final SecureRandom random;

    /**
     * Takes a cipher of the settings' transformation and an HMAC-SHA256,
     * neither yet keyed, and keys them; the key material's own copies of the
     * two keys are cleared then, since the cipher and MAC hold theirs.
     * random may be null for the provider's default.
     */
    public RuntimeCipher(CipherSettings settings, KeyMaterial keys, Cipher cipher, Mac mac, SecureRandom random)
            throws GeneralSecurityException {
        this.keys = keys;
        this.ivBytes = settings.ivBytes();
        String[] parts = settings.transformation.split("/");
        this.cipherKey = keys.cipherKey(parts[0]);
        this.gcm = parts.length > 1 && parts[1].toUpperCase(Locale.ROOT).equals("GCM");
        this.cipher = cipher;
        this.mac = mac;
        this.random = random;
        try {
            mac.init(keys.macKey());
        } finally {
            keys.forgetKeys();
        }
    }

    /** The one cipher, keyed for this blob. */
    public Cipher cipherFor(int mode, int blob) throws GeneralSecurityException {
        byte[] iv = keys.iv(blob, ivBytes);
        if (gcm) {
            init(mode, new GCMParameterSpec(GCM_TAG_BITS, iv));
        } else {
            init(mode, new IvParameterSpec(iv));
        }
        return cipher;
    }

    private void init(int mode, AlgorithmParameterSpec spec) throws GeneralSecurityException {
        if (random == null) {
            cipher.init(mode, cipherKey, spec);
        } else {
            cipher.init(mode, cipherKey, spec, random);
        }
    }

    @Override
    public byte[] tag(int blob, byte[] data, int length) {
        mac.update(new byte[] {(byte) (blob >>> 24), (byte) (blob >>> 16), (byte) (blob >>> 8), (byte) blob});
        mac.update(data, 0, length);
        return mac.doFinal();
    }

    @Override
    public int decrypt(int blob, byte[] sealed, int length, byte[] out) throws GeneralSecurityException {
        return cipherFor(Cipher.DECRYPT_MODE, blob).doFinal(sealed, 0, length, out, 0);
    }
}
