package vrelrt.loader;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.util.Arrays;

/**
 * The one plaintext entry: what key derivation needs before anything can be
 * decrypted. Fixed size: magic "VREL", format version, iteration count
 * (big-endian int), 16-byte salt, 32-byte password verifier. It cannot be
 * authenticated without the key, but altering it only changes the derived
 * key, which the verifier then rejects.
 */
public final class ArchiveHeader {
    public static final int SALT_BYTES = 16;
    private static final byte[] MAGIC = {'V', 'R', 'E', 'L'};
    private static final byte VERSION = 1;
    /** Exactly what every header holds. */
    static final int SIZE = MAGIC.length + 1 + 4 + SALT_BYTES + KeyMaterial.VERIFIER_BYTES;

    public final int iterations;
    private final byte[] salt;
    private final byte[] verifier;

    public ArchiveHeader(int iterations, byte[] salt, byte[] verifier) {
        if (salt.length != SALT_BYTES || verifier.length != KeyMaterial.VERIFIER_BYTES) {
            throw new IllegalArgumentException("salt or verifier of the wrong length");
        }
        this.iterations = iterations;
        this.salt = salt.clone();
        this.verifier = verifier.clone();
    }

    public byte[] salt() {
        return salt.clone();
    }

    public byte[] verifier() {
        return verifier.clone();
    }

    public byte[] toBytes() {
        return ByteBuffer.allocate(SIZE).put(MAGIC).put(VERSION).putInt(iterations).put(salt).put(verifier).array();
    }

    public static ArchiveHeader parse(byte[] bytes) throws IOException {
        if (bytes.length != SIZE) {
            throw new IOException("archive header has the wrong size");
        }
        ByteBuffer in = ByteBuffer.wrap(bytes);
        byte[] magic = new byte[MAGIC.length];
        in.get(magic);
        if (!Arrays.equals(magic, MAGIC)) {
            throw new IOException("archive header does not start with the archive magic");
        }
        if (in.get() != VERSION) {
            throw new IOException("archive format version not supported by this loader");
        }
        int iterations = in.getInt();
        if (iterations < 1 || iterations > KeyMaterial.MAX_ITERATIONS) {
            throw new IOException("archive header has an impossible iteration count");
        }
        byte[] salt = new byte[SALT_BYTES];
        byte[] verifier = new byte[KeyMaterial.VERIFIER_BYTES];
        in.get(salt).get(verifier);
        return new ArchiveHeader(iterations, salt, verifier);
    }
}
