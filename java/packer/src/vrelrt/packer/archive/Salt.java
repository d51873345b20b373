package vrelrt.packer.archive;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.security.MessageDigest;
import java.security.SecureRandom;
import java.util.Arrays;
import vrelrt.loader.format.ArchiveHeader;
import vrelrt.packer.base.Digests;

/**
 * The per-archive PBKDF2 salt. Random unless a seed asks for a reproducible
 * build; a seeded salt still mixes in the application jar's digest, so one
 * seed reused across releases does not give two different applications the
 * same salt (and so the same keys and IVs). The key file is left out on
 * purpose: a salt computed from the password would publish a cheap hash of it.
 */
public final class Salt {
    private Salt() {
    }

    public static byte[] random() {
        byte[] salt = new byte[ArchiveHeader.SALT_BYTES];
        new SecureRandom().nextBytes(salt);
        return salt;
    }

    public static byte[] fromSeed(byte[] seed, Path applicationJar) throws IOException {
        MessageDigest sha256 = Digests.named("SHA-256");
        sha256.update("vrel salt\0".getBytes(StandardCharsets.US_ASCII));
        sha256.update(seed);
        sha256.update(Digests.ofFile(applicationJar, "SHA-256")[0]);
        return Arrays.copyOf(sha256.digest(), ArchiveHeader.SALT_BYTES);
    }
}
