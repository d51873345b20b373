package vrelrt.loader;

import java.nio.charset.StandardCharsets;
import java.security.GeneralSecurityException;
import java.util.Arrays;
import javax.crypto.Mac;
import javax.crypto.spec.SecretKeySpec;

/**
 * Every secret of an archive comes from one 256-bit master key: PBKDF2 runs
 * once (each further 32-byte block of PBKDF2 output would cost the full
 * iteration count again), and HKDF-Expand (RFC 5869) with a distinct label
 * spreads the master into the cipher key, the MAC key, one IV per blob and the
 * password verifier.
 */
public final class KeyMaterial {
    /**
     * Costs about 0.17 s at every start on a current x86-64 core (the sample
     * starts in 0.31 s, against 0.06 s unpacked); each guess at a password
     * costs an attacker holding only the archive the same work.
     */
    public static final int ITERATIONS = 200000;
    /** A header asking for more is damaged, not merely slow. */
    public static final int MAX_ITERATIONS = 10000000;
    public static final int VERIFIER_BYTES = 32;

    private static final String HMAC = "HmacSHA256";
    private static final int HMAC_BYTES = 32;

    private final byte[] master;

    private KeyMaterial(byte[] master) {
        this.master = master;
    }

    public static KeyMaterial derive(char[] password, byte[] salt, int iterations) throws GeneralSecurityException {
        return new KeyMaterial(Pbkdf2.hmacSha256(password, salt, iterations));
    }

    public byte[] cipherKey(int length) throws GeneralSecurityException {
        return expand("vrel cipher key", length);
    }

    public byte[] macKey() throws GeneralSecurityException {
        return expand("vrel mac key", HMAC_BYTES);
    }

    /** A fresh IV per blob, so equal plaintext prefixes never show through CBC. */
    public byte[] iv(int blob, int length) throws GeneralSecurityException {
        return expand("vrel iv " + blob, length);
    }

    /**
     * Binds all four fields, so a launcher with the right password but another
     * transformation or size is told so up front instead of decrypting garbage.
     */
    public byte[] verifier(CipherSettings settings) throws GeneralSecurityException {
        return expand("vrel verifier\0" + settings.transformation + "\0" + settings.keyBits + "\0" + settings.ivBits,
                VERIFIER_BYTES);
    }

    private byte[] expand(String label, int length) throws GeneralSecurityException {
        Mac hmac = Mac.getInstance(HMAC);
        hmac.init(new SecretKeySpec(master, HMAC));
        byte[] info = label.getBytes(StandardCharsets.UTF_8);
        byte[] out = new byte[length];
        byte[] block = new byte[0];
        for (int done = 0, counter = 1; done < length; done += block.length, counter++) {
            hmac.update(block);
            hmac.update(info);
            hmac.update((byte) counter);
            block = hmac.doFinal();
            System.arraycopy(block, 0, out, done, Math.min(block.length, length - done));
        }
        Arrays.fill(block, (byte) 0);
        return out;
    }
}
