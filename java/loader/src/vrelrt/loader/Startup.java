package vrelrt.loader;

import java.io.File;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.net.URISyntaxException;
import java.net.URL;
import java.security.MessageDigest;

/**
 * The loader's start, from its first moment to the application's main
 * method, in the one order that keeps each promise: the key block is read
 * only once the option variables, the runtime's start options and its flags
 * have been judged (a runtime set to dump its heap could otherwise write the
 * password out before it is refused), the password lives only until the keys
 * are derived and the master key no longer, and a missing cipher is reported
 * before a wrong password. The two slow steps run beside the rest on threads
 * of their own: the runtime's lookup of the cipher and MAC (loading its
 * providers) and the check of its start options (starting its management),
 * while the archive's header is read.
 */
final class Startup {
    private Startup() {
    }

    static Method open() throws LoaderFailure {
        URL archiveUrl = ownArchive();
        File archiveFile = toFile(archiveUrl);
        // First of all: the key block waits for its verdict.
        RuntimeGuard.StartOptions startOptions = RuntimeGuard.checkStartOptions(archiveFile);
        CipherLookup lookup = CipherLookup.start();
        RuntimeGuard.checkEnvironment();
        ArchiveReader archive = ArchiveReader.open(archiveFile);
        ArchiveHeader header = archive.header();
        startOptions.await();

        CipherSettings settings = KeyBlock.read();
        lookup.transformation(settings.transformation);
        KeyMaterial keys;
        try {
            keys = KeyMaterial.derive(settings, header.salt(), header.iterations);
        } finally {
            settings.forgetPassword();
        }
        BlobCipher cipher = lookup.cipher(settings, keys);
        requirePassword(keys, header);
        ApplicationEntries entries = ApplicationEntries.open(archive, cipher);

        ClassLoader platform = ClassLoader.getSystemClassLoader().getParent();
        ArchiveClassLoader loader = new ArchiveClassLoader(entries, archiveUrl, platform);
        Method main = mainMethod(loader, entries.index.mainClass);
        Thread.currentThread().setContextClassLoader(loader);
        return main;
    }

    /** The verifier binds the password and the other three fields to this archive. */
    private static void requirePassword(KeyMaterial keys, ArchiveHeader header) throws LoaderFailure {
        if (!MessageDigest.isEqual(keys.verifier(), header.verifier())) {
            throw new LoaderFailure(ExitCode.WRONG_PASSWORD, "wrong password (or cipher settings) for this archive");
        }
    }

    private static Method mainMethod(ClassLoader loader, String mainClassName) throws LoaderFailure {
        Method main;
        try {
            // Not initialised here: a failing static initialiser is the
            // application's own exception and is reported as java -jar would.
            Class<?> mainClass = Class.forName(mainClassName, false, loader);
            main = mainClass.getMethod("main", String[].class);
        } catch (ClassNotFoundException e) {
            throw cannotStart("main class " + mainClassName + " is not in the archive");
        } catch (NoSuchMethodException e) {
            throw cannotStart("main class " + mainClassName + " has no public main(String[])");
        } catch (LinkageError e) {
            throw cannotStart("main class " + mainClassName + " cannot be loaded: " + e);
        }
        if (!Modifier.isStatic(main.getModifiers())) {
            throw cannotStart("main method of " + mainClassName + " is not static");
        }
        // java -jar accepts a main class that is not public; reflection needs leave.
        main.setAccessible(true);
        return main;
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

    private static LoaderFailure cannotStart(String what) {
        return new LoaderFailure(ExitCode.CANNOT_START, "cannot start the application: " + what);
    }
}
