package vrelrt.loader;

import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CodingErrorAction;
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
     * The iteration count only slows someone who holds the archive without its
     * launcher and guesses the password; whoever holds the shipment holds the
     * launcher, and with it the password. At this count derivation costs about
     * 40 ms of one core, spent while the runtime sets up its providers on
     * another thread; a vendor whose password is weak packs with more.
     */
    public static final int DEFAULT_ITERATIONS = 10000;
    /** The least the packer writes: below it the count is no longer a cost at all. */
    public static final int MIN_ITERATIONS = 1000;
    /** A header asking for more is damaged, not merely slow. */
    public static final int MAX_ITERATIONS = 10000000;
    public static final int VERIFIER_BYTES = 32;

    private static final String HMAC = "HmacSHA256";
    private static final int HMAC_BYTES = 32;

    private final byte[] master;
    private Mac hkdf;

    private KeyMaterial(byte[] master) {
        this.master = master;
    }

    /**
     * The password's UTF-8 bytes, as SecretKeyFactory's PBKDF2 takes them, go
     * into one buffer sized for the worst case, so no outgrown copy is left
     * behind, and are cleared once used. An unpaired surrogate has no UTF-8
     * form; the encoder would stop in front of it and leave a shorter
     * password, so it is refused instead. PBKDF2 is written out here, so
     * derivation asks the runtime for nothing that could be missing.
     */
    public static KeyMaterial derive(char[] password, byte[] salt, int iterations) {
        byte[] work = new byte[password.length * 3];
        byte[] bytes = null;
        try {
            ByteBuffer out = ByteBuffer.wrap(work);
            CharsetEncoder encoder = StandardCharsets.UTF_8.newEncoder()
                    .onMalformedInput(CodingErrorAction.REPORT)
                    .onUnmappableCharacter(CodingErrorAction.REPORT);
            if (!encoder.encode(CharBuffer.wrap(password), out, true).isUnderflow()
                    || !encoder.flush(out).isUnderflow()) {
                throw new IllegalArgumentException("the password holds an unpaired surrogate, which has no UTF-8 form");
            }
            bytes = Arrays.copyOf(work, out.position());
            return new KeyMaterial(Pbkdf2.hmacSha256(bytes, salt, iterations));
        } finally {
            Arrays.fill(work, (byte) 0);
            if (bytes != null) {
                Arrays.fill(bytes, (byte) 0);
            }
        }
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

    /** One MAC keyed once with the master serves every expansion; callers may be several class-loading threads. */
    private synchronized byte[] expand(String label, int length) throws GeneralSecurityException {
        if (hkdf == null) {
            hkdf = Mac.getInstance(HMAC);
            hkdf.init(new SecretKeySpec(master, HMAC));
        }
        byte[] info = label.getBytes(StandardCharsets.UTF_8);
        byte[] out = new byte[length];
        byte[] block = new byte[0];
        for (int done = 0, counter = 1; done < length; done += block.length, counter++) {
            hkdf.update(block);
            hkdf.update(info);
            hkdf.update((byte) counter);
            block = hkdf.doFinal();
            System.arraycopy(block, 0, out, done, Math.min(block.length, length - done));
        }
        Arrays.fill(block, (byte) 0);
        return out;
    }
}
