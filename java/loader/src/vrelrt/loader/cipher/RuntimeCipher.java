package vrelrt.loader.cipher;

import java.security.GeneralSecurityException;
import java.security.MessageDigest;
import java.security.SecureRandom;
import java.security.spec.AlgorithmParameterSpec;
import java.util.Arrays;
import java.util.Locale;
import javax.crypto.Cipher;
import javax.crypto.SecretKey;
import javax.crypto.spec.GCMParameterSpec;
import javax.crypto.spec.IvParameterSpec;
import vrelrt.loader.crypto.Sha256;
import vrelrt.loader.key.CipherSettings;
import vrelrt.loader.key.KeyMaterial;

/**
 * A blob's primitives through a provider's Cipher and SHA-256: the packer's,
 * which seals with them, and the loader's once the runtime's own providers
 * are ready ({@link CipherLookup}). Once compiled, the runtime's AES and
 * SHA-256 use the processor's own instructions. The HMAC is made here from
 * the digest rather than taken as a Mac: SunJCE's HmacSHA256 asks the
 * provider list for its SHA-256, so the first provider listed would be
 * handed the MAC key.
 */
public final class RuntimeCipher implements BlobPrimitives {
    public static final String DIGEST = "SHA-256";
    private static final int GCM_TAG_BITS = 128;

    private final KeyMaterial keys;
    private final int ivBytes;
    private final SecretKey cipherKey;
    private final boolean gcm;
    private final Cipher cipher;
    /**
     * The digest with the MAC key's, and the IV key's, inner and outer padded
     * blocks taken in; each tag and IV starts from copies.
     */
    private final MessageDigest inner;
    private final MessageDigest outer;
    private final MessageDigest ivInner;
    private final MessageDigest ivOuter;
    /** Passed to every init, so the cipher never asks the provider list for a random source of its own. */
    private final SecureRandom random;

    /**
     * Takes a cipher of the settings' transformation, not yet keyed, and a
     * fresh SHA-256 that can be cloned, and keys them; the key material's own
     * copies of the two keys are cleared then, since these hold theirs.
     * random may be null for the provider's default.
     */
    public RuntimeCipher(CipherSettings settings, KeyMaterial keys, Cipher cipher, MessageDigest sha256,
            SecureRandom random) throws GeneralSecurityException {
        this.keys = keys;
        this.ivBytes = settings.ivBytes();
        String[] parts = settings.transformation.split("/");
        this.cipherKey = keys.cipherKey(parts[0]);
        this.gcm = parts.length > 1 && parts[1].toUpperCase(Locale.ROOT).equals("GCM");
        this.cipher = cipher;
        this.random = random;
        byte[] macKey = keys.macKeyBytes();
        byte[] ivKey = keys.ivKeyBytes();
        byte[] padded = new byte[Sha256.BLOCK_BYTES];
        try {
            this.inner = keyed(sha256, macKey, padded, Sha256.INNER_PAD);
            this.outer = keyed(sha256, macKey, padded, Sha256.OUTER_PAD);
            this.ivInner = keyed(sha256, ivKey, padded, Sha256.INNER_PAD);
            this.ivOuter = keyed(sha256, ivKey, padded, Sha256.OUTER_PAD);
        } finally {
            Arrays.fill(macKey, (byte) 0);
            Arrays.fill(ivKey, (byte) 0);
            Arrays.fill(padded, (byte) 0);
            keys.forgetKeys();
        }
    }

    private static MessageDigest keyed(MessageDigest sha256, byte[] key, byte[] padded, int pad)
            throws GeneralSecurityException {
        for (int i = 0; i < padded.length; i++) {
            padded[i] = (byte) ((i < key.length ? key[i] : 0) ^ pad);
        }
        MessageDigest digest = copy(sha256);
        digest.update(padded);
        return digest;
    }

    private static MessageDigest copy(MessageDigest digest) throws GeneralSecurityException {
        try {
            return (MessageDigest) digest.clone();
        } catch (CloneNotSupportedException e) {
            throw new GeneralSecurityException("the SHA-256 cannot be copied");
        }
    }

    /** The one cipher, keyed for this blob. */
    public Cipher cipherFor(int mode, int blob) throws GeneralSecurityException {
        byte[] iv = iv(blob);
        if (gcm) {
            init(mode, new GCMParameterSpec(GCM_TAG_BITS, iv));
        } else {
            init(mode, new IvParameterSpec(iv));
        }
        return cipher;
    }

    private void init(int mode, AlgorithmParameterSpec parameters) throws GeneralSecurityException {
        if (random == null) {
            cipher.init(mode, cipherKey, parameters);
        } else {
            cipher.init(mode, cipherKey, parameters, random);
        }
    }

    /**
     * The key material's IV for the blob ({@link KeyMaterial#iv}), through the
     * runtime's digest: the first block of HKDF-Expand, which an IV of up to
     * 32 bytes takes whole.
     */
    private byte[] iv(int blob) throws GeneralSecurityException {
        if (ivBytes > Sha256.DIGEST_BYTES) {
            return keys.iv(blob, ivBytes);
        }
        MessageDigest innerHash = copy(ivInner);
        innerHash.update(KeyMaterial.ivLabel(blob));
        innerHash.update((byte) 1);
        MessageDigest outerHash = copy(ivOuter);
        outerHash.update(innerHash.digest());
        return Arrays.copyOf(outerHash.digest(), ivBytes);
    }

    @Override
    public byte[] tag(int blob, byte[] data, int length) throws GeneralSecurityException {
        MessageDigest innerHash = copy(inner);
        innerHash.update(new byte[] {(byte) (blob >>> 24), (byte) (blob >>> 16), (byte) (blob >>> 8), (byte) blob});
        innerHash.update(data, 0, length);
        MessageDigest outerHash = copy(outer);
        outerHash.update(innerHash.digest());
        return outerHash.digest();
    }

    @Override
    public int decrypt(int blob, byte[] sealed, int length, byte[] out) throws GeneralSecurityException {
        return cipherFor(Cipher.DECRYPT_MODE, blob).doFinal(sealed, 0, length, out, 0);
    }
}
