package vrelrt.packer.base;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;

/** The digests the packer computes, all of them ones every Java runtime has (MD5, SHA-1, SHA-256). */
public final class Digests {
    private Digests() {
    }

    public static MessageDigest named(String algorithm) {
        try {
            return MessageDigest.getInstance(algorithm);
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException("every Java runtime has " + algorithm, e);
        }
    }

    /** The file's digests, one per algorithm, in one reading in chunks: a jar may be far larger than the heap. */
    public static byte[][] ofFile(Path file, String... algorithms) throws IOException {
        MessageDigest[] digests = new MessageDigest[algorithms.length];
        for (int i = 0; i < algorithms.length; i++) {
            digests[i] = named(algorithms[i]);
        }
        try (InputStream in = Files.newInputStream(file)) {
            byte[] chunk = new byte[1 << 17];
            for (int n; (n = in.read(chunk)) != -1; ) {
                for (MessageDigest digest : digests) {
                    digest.update(chunk, 0, n);
                }
            }
        }
        byte[][] results = new byte[algorithms.length][];
        for (int i = 0; i < algorithms.length; i++) {
            results[i] = digests[i].digest();
        }
        return results;
    }

    /** Lower-case hex, two digits a byte. */
    public static String hex(byte[] bytes) {
        StringBuilder text = new StringBuilder();
        for (byte b : bytes) {
            text.append(Character.forDigit((b >>> 4) & 15, 16)).append(Character.forDigit(b & 15, 16));
        }
        return text.toString();
    }
}
