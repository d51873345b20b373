package vrelrt.packer.archive;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.MessageDigest;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import vrelrt.loader.format.ArchiveHeader;
import vrelrt.loader.format.ArchiveLayout;
import vrelrt.loader.key.CipherSettings;
import vrelrt.loader.key.KeyMaterial;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.Streams;
import vrelrt.packer.base.SystemReason;

/**
 * An archive packed before must be one the key file opens, or its launcher
 * would fail for every user ("wrong password", "Invalid or corrupt
 * jarfile"). What the loader checks first is checked here with the loader's
 * own classes: the plain header, then the password verifier derived from
 * the key file's four fields. Nothing of the archive is decrypted.
 */
public final class ArchiveCheck {
    private ArchiveCheck() {
    }

    public static void requireOpens(Path archive, Path keyFile, CipherSettings settings) throws PackFailure {
        if (Files.isDirectory(archive)) {
            throw new PackFailure("archive " + archive + ": is a folder, not an archive");
        }
        ArchiveHeader header;
        try (ZipFile zip = new ZipFile(archive.toFile())) {
            ZipEntry entry = zip.getEntry(ArchiveLayout.HEADER);
            if (entry == null) {
                throw new PackFailure("archive " + archive + ": is a jar but no archive of this packer (it has no "
                        + ArchiveLayout.HEADER + ")");
            }
            byte[] bytes = Streams.readAtMost(zip.getInputStream(entry), ArchiveHeader.SIZE, entry.getSize());
            header = ArchiveHeader.parse(bytes == null ? new byte[0] : bytes);
        } catch (IOException e) {
            throw new PackFailure("archive " + archive + ": cannot be read as an archive (" + SystemReason.of(e) + ")");
        }
        KeyMaterial keys = KeyMaterial.derive(settings, header.salt(), header.iterations);
        if (!MessageDigest.isEqual(keys.verifier(), header.verifier())) {
            throw new PackFailure("archive " + archive + ": key file " + keyFile + " does not open it (its password,"
                    + " transformation, key size or IV size is not the archive's)");
        }
        keys.forgetKeys();
    }
}
