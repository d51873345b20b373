package vrelrt.packer;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.security.GeneralSecurityException;
import java.security.InvalidAlgorithmParameterException;
import java.security.InvalidKeyException;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import javax.crypto.Cipher;
import vrelrt.loader.ArchiveLayout;
import vrelrt.loader.CipherSettings;
import vrelrt.loader.KeyMaterial;

/**
 * Packs an application jar into an encrypted archive that runs as
 * java -jar ARCHIVE with the key block on standard input. The layout is
 * described on {@link ArchiveWriter}; key derivation, the cipher and the tag
 * are the loader's own classes, which this packer shares so both sides cannot
 * disagree.
 */
public final class Packer {
    private Packer() {
    }

    public static void main(String[] args) {
        try {
            pack(PackerOptions.parse(args));
        } catch (PackFailure failure) {
            System.err.println("packer: " + failure.getMessage());
            System.exit(failure.exitCode);
        }
    }

    static void pack(PackerOptions options) throws PackFailure {
        CipherSettings settings = KeyFile.read(options.keyFile);
        try {
            writeArchive(options, settings, options.out);
        } finally {
            settings.forgetPassword();
        }
    }

    /** The archive of options' application jar, sealed with settings, written atomically to out. */
    static void writeArchive(PackerOptions options, CipherSettings settings, Path out) throws PackFailure {
        ApplicationJar application = ApplicationJar.read(options.applicationJar);
        Map<String, byte[]> loader = LoaderClasses.read();
        byte[] salt = salt(options);
        try {
            // Fails fast, before paying for key derivation.
            Cipher.getInstance(settings.transformation);
            KeyMaterial keys = KeyMaterial.derive(settings, salt, options.iterations);
            byte[] verifier = keys.verifier();
            BlobSealer sealer = new BlobSealer(settings, keys);
            writeAtomically(out, options.iterations, salt, verifier, sealer, application, loader);
        } catch (InvalidKeyException | InvalidAlgorithmParameterException e) {
            throw new PackFailure("key file " + options.keyFile + ": the cipher rejects its key size or IV size"
                    + (e.getMessage() == null ? "" : ": " + e.getMessage()));
        } catch (GeneralSecurityException e) {
            throw new PackFailure("key file " + options.keyFile
                    + ": this Java runtime has no cipher for its transformation");
        }
    }

    private static byte[] salt(PackerOptions options) throws PackFailure {
        if (options.seed == null) {
            return Salt.random();
        }
        try {
            return Salt.fromSeed(options.seed, options.applicationJar);
        } catch (IOException e) {
            throw new PackFailure("application jar " + options.applicationJar + ": cannot be read");
        }
    }

    /**
     * A half-written archive must never be mistaken for a finished one. The
     * partial file is a plain sibling rather than a temp file, so the archive
     * gets the usual permissions.
     */
    private static void writeAtomically(Path out, int iterations, byte[] salt, byte[] verifier, BlobSealer sealer,
            ApplicationJar application, Map<String, byte[]> loader) throws PackFailure, GeneralSecurityException {
        Path partial = out.resolveSibling(out.getFileName() + ".partial");
        boolean finished = false;
        try {
            try (OutputStream stream = Files.newOutputStream(partial)) {
                write(stream, iterations, salt, verifier, sealer, application, loader);
            }
            Files.move(partial, out, StandardCopyOption.REPLACE_EXISTING);
            finished = true;
        } catch (IOException e) {
            throw new PackFailure("archive " + out + ": cannot be written (" + e.getMessage() + ")");
        } finally {
            if (!finished) {
                try {
                    Files.deleteIfExists(partial);
                } catch (IOException ignored) {
                    // The failure being reported matters more than the leftover.
                }
            }
        }
    }

    private static void write(OutputStream stream, int iterations, byte[] salt, byte[] verifier, BlobSealer sealer,
            ApplicationJar application, Map<String, byte[]> loader) throws IOException, GeneralSecurityException {
        List<String> names = new ArrayList<String>(application.entries.keySet());
        byte[] index = IndexWriter.bytes(application.mainClass, application.classPath, names);
        try (ArchiveWriter archive = new ArchiveWriter(stream)) {
            archive.addManifest(ArchiveLayout.LOADER_MAIN_CLASS);
            for (Map.Entry<String, byte[]> loaderClass : loader.entrySet()) {
                archive.add(loaderClass.getKey(), loaderClass.getValue());
            }
            archive.addHeader(iterations, salt, verifier);
            archive.add(ArchiveLayout.blobEntry(ArchiveLayout.INDEX_BLOB), sealer.seal(ArchiveLayout.INDEX_BLOB, index));
            for (int blob = 1; blob <= names.size(); blob++) {
                archive.add(ArchiveLayout.blobEntry(blob), sealer.seal(blob, application.entries.get(names.get(blob - 1))));
            }
        }
    }
}
