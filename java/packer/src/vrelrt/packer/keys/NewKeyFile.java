package vrelrt.packer.keys;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.SecureRandom;
import java.util.Arrays;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.SystemReason;

/**
 * A key file made right: the safest settings the key rule accepts and a
 * password no one chose. AES/GCM/NoPadding authenticates every blob itself
 * (on top of the archive's HMAC) and never pads; a 256-bit key is AES's
 * longest; a 96-bit IV is the length GCM uses as it is, where any other is
 * first hashed into a counter block. The password is 43 characters of
 * base64url, 216 random bits and a check that marks it as made here
 * ({@link GeneratedPassword}), with no character a shell, an editor or the
 * key file's line endings could mangle. An existing file is never replaced,
 * and the new one is readable by its owner alone where the file system says
 * so.
 */
public final class NewKeyFile {
    static final String TRANSFORMATION = "AES/GCM/NoPadding";
    static final int KEY_BITS = 256;
    static final int IV_BITS = 96;
    public static final String SETTINGS = TRANSFORMATION + ", a " + KEY_BITS + "-bit key, a " + IV_BITS + "-bit IV";

    private NewKeyFile() {
    }

    public static void write(Path file) throws PackFailure {
        if (Files.exists(file)) {
            throw new PackFailure("key file " + file + ": exists already; a new key file never replaces one");
        }
        byte[] password = GeneratedPassword.make(new SecureRandom());
        byte[] head = (TRANSFORMATION + "\n" + KEY_BITS + "\n" + IV_BITS + "\n").getBytes(StandardCharsets.US_ASCII);
        Path staged = file.toAbsolutePath().resolveSibling(file.getFileName() + ".vrel-staged");
        try {
            try (OutputStream out = Files.newOutputStream(staged, StandardOpenOption.CREATE_NEW)) {
                ownerOnly(staged);
                out.write(head);
                out.write(password);
                out.write('\n');
            }
            place(staged, file);
        } catch (FileAlreadyExistsException e) {
            throw new PackFailure("key file " + file + ": exists already; a new key file never replaces one");
        } catch (IOException e) {
            throw new PackFailure("key file " + file + ": cannot be written (" + SystemReason.of(e) + ")");
        } finally {
            Arrays.fill(password, (byte) 0);
            try {
                Files.deleteIfExists(staged);
            } catch (IOException ignored) {
                // The failure being reported matters more than the leftover.
            }
        }
        System.out.println(file);
    }

    /**
     * A link fails where the name is taken, with no moment in which a file
     * made meanwhile could be replaced; a file system without links gets a
     * move that checks first.
     */
    private static void place(Path staged, Path file) throws IOException {
        try {
            Files.createLink(file, staged);
        } catch (UnsupportedOperationException | FileSystemException noLinks) {
            if (noLinks instanceof FileAlreadyExistsException) {
                throw (FileAlreadyExistsException) noLinks;
            }
            Files.move(staged, file);
        }
    }

    private static void ownerOnly(Path file) throws IOException {
        try {
            Files.setPosixFilePermissions(file, PosixFilePermissions.fromString("rw-------"));
        } catch (UnsupportedOperationException notPosix) {
            // Windows: the file takes its folder's access list.
        }
    }
}
