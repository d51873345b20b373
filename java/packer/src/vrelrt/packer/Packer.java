package vrelrt.packer;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.security.GeneralSecurityException;
import java.security.InvalidAlgorithmParameterException;
import java.security.InvalidKeyException;
import java.util.List;
import java.util.Map;
import javax.crypto.Cipher;
import vrelrt.loader.ArchiveLayout;
import vrelrt.loader.CipherSettings;
import vrelrt.loader.KeyMaterial;

/**
 * Packs an application, its main jar and the jars its Class-Path names, into
 * an encrypted archive that runs as java -jar ARCHIVE with the key block on
 * standard input; a jar kept plain (--plain) is copied beside the archive.
 * The layout is described on {@link ArchiveWriter}; key derivation, the
 * cipher and the tag are the loader's own classes, which this packer shares
 * so both sides cannot disagree.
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

    /**
     * The archive of options' application, sealed with settings, written
     * atomically to out; the jars kept plain are copied beside it.
     */
    static void writeArchive(PackerOptions options, CipherSettings settings, Path out) throws PackFailure {
        ApplicationClassPath classPath = ApplicationClassPath.discover(options.applicationJar, options.plainJars);
        ManifestRules rules = ManifestRules.of(options.applicationJar, classPath.elements.get(0).manifest);
        Map<String, byte[]> loader = LoaderClasses.read();
        byte[] salt = salt(options);
        try {
            // Fails fast, before paying for key derivation.
            Cipher.getInstance(settings.transformation);
            KeyMaterial keys = KeyMaterial.derive(settings, salt, options.iterations);
            byte[] verifier = keys.verifier();
            BlobSealer sealer = new BlobSealer(settings, keys);
            writeAtomically(out, new Contents(options.iterations, salt, verifier, sealer, rules, classPath, loader));
            PlainJars.copy(classPath, out);
        } catch (InvalidKeyException | InvalidAlgorithmParameterException e) {
            throw new PackFailure("key file " + options.keyFile + ": the cipher rejects its key size or IV size"
                    + (e.getMessage() == null ? "" : ": " + e.getMessage()));
        } catch (GeneralSecurityException e) {
            throw new PackFailure("key file " + options.keyFile
                    + ": this Java runtime has no cipher for its transformation");
        }
    }

    /** What one archive is made of. */
    private static final class Contents {
        final int iterations;
        final byte[] salt;
        final byte[] verifier;
        final BlobSealer sealer;
        final ManifestRules rules;
        final ApplicationClassPath classPath;
        final Map<String, byte[]> loader;

        Contents(int iterations, byte[] salt, byte[] verifier, BlobSealer sealer, ManifestRules rules,
                ApplicationClassPath classPath, Map<String, byte[]> loader) {
            this.iterations = iterations;
            this.salt = salt;
            this.verifier = verifier;
            this.sealer = sealer;
            this.rules = rules;
            this.classPath = classPath;
            this.loader = loader;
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
    private static void writeAtomically(Path out, Contents contents) throws PackFailure, GeneralSecurityException {
        Path partial = out.resolveSibling(out.getFileName() + ".partial");
        boolean finished = false;
        try {
            try (OutputStream stream = Files.newOutputStream(partial)) {
                write(stream, contents);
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

    /**
     * One sealed jar at a time is held in memory: its entries are sealed as
     * blobs numbered on from the jar before, and the index, written last,
     * tells the loader which blob holds which entry of which jar.
     */
    private static void write(OutputStream stream, Contents contents)
            throws IOException, GeneralSecurityException, PackFailure {
        List<ApplicationClassPath.Element> elements = contents.classPath.elements;
        IndexWriter index = new IndexWriter(contents.rules.mainClass, elements.size());
        try (ArchiveWriter archive = new ArchiveWriter(stream)) {
            archive.addManifest(ArchiveLayout.LOADER_MAIN_CLASS, contents.rules.copied);
            for (Map.Entry<String, byte[]> loaderClass : contents.loader.entrySet()) {
                archive.add(loaderClass.getKey(), loaderClass.getValue());
            }
            archive.addHandlerService();
            archive.addHeader(contents.iterations, contents.salt, contents.verifier);
            int blob = 0;
            OwnJarScan scan = new OwnJarScan();
            for (ApplicationClassPath.Element element : elements) {
                if (element.kind != ArchiveLayout.ELEMENT_SEALED) {
                    index.plainElement(element.kind, element.location);
                    continue;
                }
                ApplicationJar jar = ApplicationJar.read(element.file);
                index.sealedElement(element.location, jar.multiRelease(), jar.entries.size());
                for (ApplicationJar.Entry entry : jar.entries) {
                    int number = ArchiveLayout.NO_BLOB;
                    if (entry.data != null) {
                        number = ++blob;
                        archive.add(ArchiveLayout.blobEntry(number), contents.sealer.seal(number, entry.data));
                        scan.scan(entry.name, entry.data);
                    }
                    index.entry(entry.name, number, entry.data == null ? 0 : entry.data.length, entry.time,
                            entry.signers);
                }
                scan.report("jar " + element.file);
            }
            archive.add(ArchiveLayout.blobEntry(ArchiveLayout.INDEX_BLOB),
                    contents.sealer.seal(ArchiveLayout.INDEX_BLOB, index.finish()));
        }
    }
}
