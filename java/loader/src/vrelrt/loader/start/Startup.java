package vrelrt.loader.start;

import java.io.File;
import java.net.URISyntaxException;
import java.net.URL;
import java.security.MessageDigest;
import vrelrt.loader.base.ExitCode;
import vrelrt.loader.base.LoaderFailure;
import vrelrt.loader.cipher.BlobCipher;
import vrelrt.loader.cipher.CipherLookup;
import vrelrt.loader.classpath.ClassPath;
import vrelrt.loader.classpath.JdkPackages;
import vrelrt.loader.format.ArchiveHeader;
import vrelrt.loader.format.ArchiveLayout;
import vrelrt.loader.format.ArchiveReader;
import vrelrt.loader.guard.RuntimeGuard;
import vrelrt.loader.jar.ApplicationEntries;
import vrelrt.loader.key.CipherSettings;
import vrelrt.loader.key.KeyBlock;
import vrelrt.loader.key.KeyMaterial;
import vrelrt.loader.protocol.SealedJarHandler;
import vrelrt.loader.protocol.SealedJarRegistry;

/**
 * The loader's start, from its first moment to the application's main
 * method, in the one order that keeps each promise: the key block is read
 * only once the option variables, the runtime's start options and its flags
 * have been judged (a runtime set to dump its heap could otherwise write the
 * password out before it is refused), and the password lives only until the
 * keys are derived and the master key no longer; the application's loader,
 * the jar: handler of its sealed jars and the context loaders of its threads
 * are in place before its main class is loaded. The slow steps run beside
 * the rest on threads of their own: the check of the start options
 * (starting the runtime's management), the lookup of the runtime's own
 * cipher and digest (setting up its providers), which the start never waits
 * for, a short one that lists the packages of the runtime's modules for
 * the application's loader, and one that loads the classes the steps after
 * the verdict need ({@link Preload}). While the guard judges, the main thread reads
 * the archive's header and sealed index and, where the archive's iteration
 * count makes the key derivation long, rehearses what follows the verdict
 * on made-up inputs ({@link Rehearsal}); none of it needs the key
 * block. A security manager is refused before all of it, since it can deny
 * each step what it reads. Whatever stops the start once the guard runs,
 * the guard's verdict is awaited first, so that an option it refuses is
 * named rather than the failure the option caused; a failure of the
 * runtime's own code is said in one line ({@link StartFailure}).
 */
public final class Startup {
    private Startup() {
    }

    public static MainClass open() throws LoaderFailure {
        RuntimeGuard.checkSecurityManager();
        URL archiveUrl = ownArchive();
        File archiveFile = toFile(archiveUrl);
        // First of all: the key block waits for its verdict.
        RuntimeGuard.StartOptions startOptions = RuntimeGuard.checkStartOptions(archiveFile);
        RuntimeGuard.checkEnvironment();
        // Whatever else stops the start, the guard's refusal is said first: the option it names may be the cause.
        try {
            return open(archiveUrl, archiveFile, startOptions);
        } catch (LoaderFailure failure) {
            startOptions.await();
            throw failure;
        } catch (RuntimeException | Error failure) {
            startOptions.await();
            throw StartFailure.of(failure);
        }
    }

    private static MainClass open(URL archiveUrl, File archiveFile, RuntimeGuard.StartOptions startOptions)
            throws LoaderFailure {
        CipherLookup lookup = CipherLookup.start();
        JdkPackages.startListing();
        Preload.start(archiveFile);
        ArchiveReader archive = ArchiveReader.open(archiveFile);
        ArchiveHeader header = archive.header();
        byte[] sealedIndex = ApplicationEntries.sealed(archive, ArchiveLayout.INDEX_BLOB);
        if (header.iterations >= Rehearsal.WORTH_IT) {
            Rehearsal.untilVerdict(startOptions);
        }
        startOptions.await();
        lookup.requireOwnProviders();

        CipherSettings settings = KeyBlock.read();
        lookup.settings(settings);
        KeyMaterial keys;
        try {
            keys = KeyMaterial.derive(settings, header.salt(), header.iterations);
        } finally {
            settings.forgetPassword();
        }
        requirePassword(keys, header);
        BlobCipher cipher = new BlobCipher(settings, keys, lookup);
        ApplicationEntries entries = ApplicationEntries.open(archive, cipher, sealedIndex);

        ClassPath classPath = ClassPath.of(entries, archiveUrl, archiveFile);
        ClassLoader loader = classPath.loader(ClassLoader.getSystemClassLoader().getParent());
        SealedJarRegistry.register(classPath.sealed, loader);
        SealedJarHandler.install();
        CommonPoolThreads.install(loader);
        Thread.currentThread().setContextClassLoader(loader);
        return MainClass.load(loader, entries.index.mainClass);
    }

    /** The verifier binds the password and the other three fields to this archive. */
    private static void requirePassword(KeyMaterial keys, ArchiveHeader header) throws LoaderFailure {
        if (!MessageDigest.isEqual(keys.verifier(), header.verifier())) {
            throw new LoaderFailure(ExitCode.WRONG_PASSWORD, "wrong password (or cipher settings) for this archive");
        }
    }

    private static URL ownArchive() throws LoaderFailure {
        URL location = Startup.class.getProtectionDomain().getCodeSource().getLocation();
        if (location == null) {
            throw LoaderFailure.damaged("the loader cannot tell which file it runs from");
        }
        return location;
    }

    private static File toFile(URL url) throws LoaderFailure {
        try {
            return new File(url.toURI());
        } catch (URISyntaxException | IllegalArgumentException e) {
            throw LoaderFailure.damaged("the loader does not run from a local file");
        }
    }
}
