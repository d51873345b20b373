package vrelrt.loader.key;

import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import javax.crypto.spec.SecretKeySpec;
import vrelrt.loader.crypto.Pbkdf2;
import vrelrt.loader.crypto.Sha256;

/**
 * Every secret of an archive comes from one 256-bit master key: PBKDF2 runs
 * once (each further 32-byte block of PBKDF2 output would cost the full
 * iteration count again), and HKDF-Expand (RFC 5869) with a distinct label
 * spreads the master into the cipher key, the MAC key, the password verifier
 * and an IV key, all at once, after which the master is cleared. A blob's IV
 * is HKDF-Expand of the IV key under the blob's number: IVs need not be
 * secret, only distinct, so the key that makes them may outlive the master
 * without opening anything.
 */
public final class KeyMaterial {
    /**
     * The iteration count only slows someone who holds the archive without its
     * launcher and guesses the password; whoever holds the shipment holds the
     * launcher, and with it the password. At this count derivation costs about
     * 10 ms of every start once its SHA-256 is compiled (which the loader sees
     * to while the guard judges); a vendor whose password is weak packs with
     * more.
     */
    public static final int DEFAULT_ITERATIONS = 10000;
    /** The least the packer writes: below it the count is no longer a cost at all. */
    public static final int MIN_ITERATIONS = 1000;
    /** A header asking for more is damaged, not merely slow. */
    public static final int MAX_ITERATIONS = 10000000;
    public static final int VERIFIER_BYTES = 32;

    private static final String HMAC = "HmacSHA256";
    private static final int HMAC_BYTES = Sha256.DIGEST_BYTES;
    private static final int INNER_PAD = Sha256.INNER_PAD;
    private static final int OUTER_PAD = Sha256.OUTER_PAD;

    private final byte[] cipherKey;
    private final byte[] macKey;
    private final byte[] verifier;
    /** Kept until {@link #forgetKeys} for the runtime's digest, which takes it as bytes. */
    private final byte[] ivKey;
    /** The HMAC states keyed with the IV key. */
    private final int[] ivInner;
    private final int[] ivOuter;

    private KeyMaterial(byte[] cipherKey, byte[] macKey, byte[] verifier, byte[] ivKey) {
        this.cipherKey = cipherKey;
        this.macKey = macKey;
        this.verifier = verifier;
        this.ivKey = ivKey;
        this.ivInner = Sha256.keyed(ivKey, INNER_PAD);
        this.ivOuter = Sha256.keyed(ivKey, OUTER_PAD);
    }

    /**
     * The password's UTF-8 bytes, as SecretKeyFactory's PBKDF2 takes them, go
     * into one buffer sized for the worst case, so no outgrown copy is left
     * behind, and are cleared once used. An unpaired surrogate has no UTF-8
     * form; the encoder would stop in front of it and leave a shorter
     * password, so it is refused instead. PBKDF2 and HMAC are written out
     * here, so derivation asks the runtime for nothing that could be missing
     * and leaves no copy of the master in a provider's objects.
     */
    public static KeyMaterial derive(CipherSettings settings, byte[] salt, int iterations) {
        return derive(settings.password(), settings.transformation, settings.keyBits, settings.ivBits, salt,
                iterations);
    }

    /** The same from the four fields one by one; the caller owns and clears the password. */
    public static KeyMaterial derive(char[] password, String transformation, int keyBits, int ivBits, byte[] salt,
            int iterations) {
        byte[] work = new byte[password.length * 3];
        byte[] bytes = null;
        byte[] master = null;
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
            Arrays.fill(work, (byte) 0);
            master = Pbkdf2.hmacSha256(bytes, salt, iterations);
            return fromMaster(master, transformation, keyBits, ivBits);
        } finally {
            Arrays.fill(work, (byte) 0);
            if (bytes != null) {
                Arrays.fill(bytes, (byte) 0);
            }
            if (master != null) {
                Arrays.fill(master, (byte) 0);
            }
        }
    }

    private static KeyMaterial fromMaster(byte[] master, String transformation, int keyBits, int ivBits) {
        int[] inner = Sha256.keyed(master, INNER_PAD);
        int[] outer = Sha256.keyed(master, OUTER_PAD);
        try {
            // The verifier binds all four fields, so a launcher with the right
            // password but another transformation or size is told so up front
            // instead of decrypting garbage.
            String verifierLabel = "vrel verifier\0" + transformation + "\0" + keyBits + "\0" + ivBits;
            return new KeyMaterial(expand(inner, outer, "vrel cipher key", keyBits / 8),
                    expand(inner, outer, "vrel mac key", HMAC_BYTES),
                    expand(inner, outer, verifierLabel, VERIFIER_BYTES),
                    expand(inner, outer, "vrel iv key", HMAC_BYTES));
        } finally {
            Arrays.fill(inner, 0);
            Arrays.fill(outer, 0);
        }
    }

    /** The cipher key, for a cipher of the key block's algorithm, in a SecretKeySpec, which copies it. */
    public SecretKeySpec cipherKey(String algorithm) {
        return new SecretKeySpec(cipherKey, algorithm);
    }

    public SecretKeySpec macKey() {
        return new SecretKeySpec(macKey, HMAC);
    }

    /** Copies of the keys for the primitives that open blobs, which clear them once keyed. */
    public byte[] cipherKeyBytes() {
        return cipherKey.clone();
    }

    public byte[] macKeyBytes() {
        return macKey.clone();
    }

    public byte[] ivKeyBytes() {
        return ivKey.clone();
    }

    public byte[] verifier() {
        return verifier.clone();
    }

    /**
     * Clears the cipher and MAC keys here once the primitives that open blobs
     * for the rest of the application's life hold their own: those copies
     * live as long as the application, these need not.
     */
    public void forgetKeys() {
        Arrays.fill(cipherKey, (byte) 0);
        Arrays.fill(macKey, (byte) 0);
        Arrays.fill(ivKey, (byte) 0);
    }

    /**
     * A fresh IV per blob, so equal plaintext prefixes never show through CBC:
     * HKDF-Expand of the IV key under {@link #ivLabel}; safe from several threads.
     */
    public byte[] iv(int blob, int length) {
        return expand(ivInner, ivOuter, ivLabel(blob), length);
    }

    /** The blob's label for its IV, which HKDF-Expand follows with its block counter. */
    public static byte[] ivLabel(int blob) {
        return ("vrel iv " + blob).getBytes(StandardCharsets.UTF_8);
    }

    /** HKDF-Expand under the key whose HMAC states are inner and outer. */
    private static byte[] expand(int[] inner, int[] outer, String label, int length) {
        return expand(inner, outer, label.getBytes(StandardCharsets.UTF_8), length);
    }

    private static byte[] expand(int[] inner, int[] outer, byte[] info, int length) {
        byte[] out = new byte[length];
        byte[] block = new byte[0];
        for (int done = 0, counter = 1; done < length; done += block.length, counter++) {
            byte[] message = new byte[block.length + info.length + 1];
            System.arraycopy(block, 0, message, 0, block.length);
            System.arraycopy(info, 0, message, block.length, info.length);
            message[message.length - 1] = (byte) counter;
            Arrays.fill(block, (byte) 0);
            block = Sha256.hmac(inner, outer, message);
            Arrays.fill(message, (byte) 0);
            System.arraycopy(block, 0, out, done, Math.min(block.length, length - done));
        }
        Arrays.fill(block, (byte) 0);
        return out;
    }
}
