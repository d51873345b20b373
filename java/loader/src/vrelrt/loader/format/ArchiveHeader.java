package vrelrt.loader.format;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.util.Arrays;
import vrelrt.loader.key.KeyMaterial;

/**
 * The one plaintext entry: what key derivation needs before anything can be
 * decrypted. Fixed size: magic "VREL", format version, iteration count
 * (big-endian int), 16-byte salt, 32-byte password verifier. It cannot be
 * authenticated without the key, but altering it only changes the derived
 * key, which the verifier then rejects. The packer writes it from the
 * constants here.
 */
public final class ArchiveHeader {
    public static final int SALT_BYTES = 16;
    private static final byte[] MAGIC = {'V', 'R', 'E', 'L'};
    /**
     * 3: the index holds each plain jar's digest and whether a folder's code
     * is admitted, and marks the Class-Path entries missing at packing.
     * (2: a blob's IV comes from an IV key of its own, so the master key need
     * not outlive derivation; the index lists each jar of the class path with
     * its entries' times, directories and signers.)
     */
    public static final byte VERSION = 3;
    /** Exactly what every header holds. */
    public static final int SIZE = MAGIC.length + 1 + 4 + SALT_BYTES + KeyMaterial.VERIFIER_BYTES;

    public final int iterations;
    private final byte[] salt;
    private final byte[] verifier;

    /** For the packer, which writes the magic first. */
    public static byte[] magic() {
        return MAGIC.clone();
    }

    private ArchiveHeader(int iterations, byte[] salt, byte[] verifier) {
        this.iterations = iterations;
        this.salt = salt;
        this.verifier = verifier;
    }

    public byte[] salt() {
        return salt.clone();
    }

    public byte[] verifier() {
        return verifier.clone();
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
