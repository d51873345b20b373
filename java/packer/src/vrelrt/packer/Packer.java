package vrelrt.packer;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.GeneralSecurityException;
import java.security.InvalidAlgorithmParameterException;
import java.security.InvalidKeyException;
import java.util.Map;
import javax.crypto.Cipher;
import vrelrt.loader.format.ArchiveLayout;
import vrelrt.loader.format.IndexWriter;
import vrelrt.loader.key.CipherSettings;
import vrelrt.loader.key.KeyMaterial;
import vrelrt.packer.application.ApplicationClassPath;
import vrelrt.packer.application.ApplicationJar;
import vrelrt.packer.application.CheckedApplication;
import vrelrt.packer.application.PlainJars;
import vrelrt.packer.archive.ArchiveWriter;
import vrelrt.packer.archive.BlobSealer;
import vrelrt.packer.archive.LoaderClasses;
import vrelrt.packer.archive.Salt;
import vrelrt.packer.base.Digests;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.SystemReason;
import vrelrt.packer.keys.GeneratedPassword;
import vrelrt.packer.keys.KeyFile;
import vrelrt.packer.options.OptionTable;
import vrelrt.packer.options.PackerOptions;
import vrelrt.packer.scan.CodeScan;
import vrelrt.packer.staging.Staging;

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
        Command.run(args, OptionTable.Mode.ARCHIVE);
    }

    /** packer.jar: the archive, and its plain jars, at options.out. */
    static void pack(PackerOptions options) throws PackFailure {
        if (Files.isDirectory(options.out)) {
            throw new PackFailure("archive " + options.out + ": is a folder; --out names the archive's file");
        }
        CipherSettings settings = KeyFile.read(options.keyFile);
        try (Staging staging = new Staging()) {
            CheckedApplication application = CheckedApplication.of(options);
            writeArchive(options, application, settings, options.out, staging);
            Staging.sayReplaced(staging.commit(), options.out.toAbsolutePath().normalize().getParent());
        } finally {
            settings.forgetPassword();
        }
    }

    /** The archive of the application, sealed with settings, staged for out, with the jars kept plain. */
    static void writeArchive(PackerOptions options, CheckedApplication application, CipherSettings settings, Path out,
            Staging staging) throws PackFailure {
        Map<String, byte[]> loader = LoaderClasses.read();
        byte[] salt = salt(options);
        try {
            // Fails fast, before paying for key derivation.
            Cipher.getInstance(settings.transformation);
            int iterations = options.iterations > 0 ? options.iterations : iterationsFor(settings);
            KeyMaterial keys = KeyMaterial.derive(settings, salt, iterations);
            byte[] verifier = keys.verifier();
            BlobSealer sealer = new BlobSealer(settings, keys);
            PlainJars.stage(application.classPath, out, staging);
            try (OutputStream stream = staging.create(out, "archive")) {
                write(stream, new Contents(iterations, salt, verifier, sealer, application, loader));
            } catch (IOException e) {
                throw new PackFailure("archive " + out + ": cannot be written (" + SystemReason.of(e) + ")");
            }
        } catch (InvalidKeyException | InvalidAlgorithmParameterException e) {
            throw new PackFailure("key file " + options.keyFile + ": the cipher rejects its key size or IV size"
                    + (e.getMessage() == null ? "" : ": " + e.getMessage()));
        } catch (GeneralSecurityException e) {
            throw new PackFailure("key file " + options.keyFile
                    + ": this Java runtime has no cipher for its transformation");
        }
    }

    /**
     * The count the password needs: one for a password --new-key-file wrote,
     * whose 216 random bits no count makes harder to guess, so that no user
     * pays for stretching it; the default for any other, which may be
     * guessable.
     */
    static int iterationsFor(CipherSettings settings) {
        return GeneratedPassword.isGenerated(settings.password()) ? 1 : KeyMaterial.DEFAULT_ITERATIONS;
    }

    /** What one archive is made of. */
    private static final class Contents {
        final int iterations;
        final byte[] salt;
        final byte[] verifier;
        final BlobSealer sealer;
        final CheckedApplication application;
        final Map<String, byte[]> loader;

        Contents(int iterations, byte[] salt, byte[] verifier, BlobSealer sealer, CheckedApplication application,
                Map<String, byte[]> loader) {
            this.iterations = iterations;
            this.salt = salt;
            this.verifier = verifier;
            this.sealer = sealer;
            this.application = application;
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
            throw new PackFailure("application jar " + options.applicationJar + ": cannot be read ("
                    + SystemReason.of(e) + ")");
        }
    }

    private static byte[] plainJarDigest(Path jar) throws PackFailure {
        try {
            return Digests.ofFile(jar, "SHA-256")[0];
        } catch (IOException e) {
            throw new PackFailure("jar " + jar + ": cannot be read (" + SystemReason.of(e) + ")");
        }
    }

    /**
     * One entry at a time is held in memory: each is sealed as a blob
     * numbered on from the one before, and the index, written last, tells
     * the loader which blob holds which entry of which jar.
     */
    private static void write(OutputStream stream, Contents contents)
            throws IOException, GeneralSecurityException, PackFailure {
        ApplicationClassPath classPath = contents.application.classPath;
        IndexWriter index = new IndexWriter(contents.application.rules.mainClass, classPath.elements.size());
        try (ArchiveWriter archive = new ArchiveWriter(stream)) {
            archive.addManifest(ArchiveLayout.LOADER_MAIN_CLASS, contents.application.rules.copied);
            for (Map.Entry<String, byte[]> loaderClass : contents.loader.entrySet()) {
                archive.add(loaderClass.getKey(), loaderClass.getValue());
            }
            archive.addHandlerService();
            archive.addHeader(contents.iterations, contents.salt, contents.verifier);
            int blob = 0;
            CodeScan scan = new CodeScan();
            for (ApplicationClassPath.Element element : classPath.elements) {
                if (element.kind == ArchiveLayout.ELEMENT_MISSING) {
                    index.missing(element.location);
                    continue;
                }
                if (element.kind == ArchiveLayout.ELEMENT_FOLDER) {
                    index.folder(element.location, element.admitsCode);
                    continue;
                }
                if (element.kind == ArchiveLayout.ELEMENT_PLAIN_JAR) {
                    index.plainJar(element.location, plainJarDigest(element.file));
                    continue;
                }
                try (ApplicationJar jar = ApplicationJar.open(element.file)) {
                    index.sealedElement(element.location, jar.multiRelease(), jar.names.size());
                    for (String name : jar.names) {
                        ApplicationJar.Entry entry = jar.read(name);
                        int number = ArchiveLayout.NO_BLOB;
                        if (!entry.directory) {
                            number = ++blob;
                            scan.scan(entry.name, entry.data());
                            archive.add(ArchiveLayout.blobEntry(number), contents.sealer.seal(number, entry));
                        }
                        index.entry(entry.name, number, entry.size, entry.time.kind, entry.time.value, entry.signers);
                    }
                }
                scan.report("jar " + element.file);
            }
            archive.add(ArchiveLayout.blobEntry(ArchiveLayout.INDEX_BLOB),
                    contents.sealer.seal(ArchiveLayout.INDEX_BLOB, index.finish()));
        }
    }
}
