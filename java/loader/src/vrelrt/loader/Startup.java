package vrelrt.loader;

import java.io.File;
import java.net.URISyntaxException;
import java.net.URL;
import java.security.GeneralSecurityException;
import java.security.MessageDigest;

/**
 * The loader's start, from its first moment to the application's main
 * method, in the one order that keeps each promise: the option variables are
 * judged before the key block is read, the password lives only until the key
 * is derived, nothing is decrypted before the runtime's start options have
 * been judged, and a missing cipher is reported before a wrong password;
 * the application's loader, its URL protocol and the context loaders of
 * its threads are in place before its main class is loaded.
 * The two slow steps run beside the rest on threads of their own: the
 * runtime's lookup of the cipher and MAC (loading its providers) and the
 * check of its start options (starting its management); a third, short one
 * lists the packages of the runtime's modules for the application's loader.
 */
final class Startup {
    private Startup() {
    }

    static MainClass open() throws LoaderFailure {
        CipherLookup lookup = CipherLookup.start();
        JdkPackages.startListing();
        RuntimeGuard.checkEnvironment();
        RuntimeGuard.StartOptions startOptions = RuntimeGuard.checkStartOptions();

        CipherSettings settings = KeyBlock.read(System.in);
        lookup.transformation(settings.transformation);
        URL archiveUrl = ownArchive();
        ArchiveReader archive = ArchiveReader.open(toFile(archiveUrl));
        ArchiveHeader header = archive.header();
        KeyMaterial keys;
        try {
            keys = KeyMaterial.derive(settings.password(), header.salt(), header.iterations);
        } finally {
            settings.forgetPassword();
        }

        startOptions.await();
        BlobCipher cipher = lookup.cipher(settings, keys);
        requirePassword(keys, settings, header);
        ApplicationEntries entries = ApplicationEntries.open(archive, cipher);

        ClassPath classPath = ClassPath.of(entries, archiveUrl);
        ClassLoader platform = ClassLoader.getSystemClassLoader().getParent();
        ArchiveClassLoader loader = new ArchiveClassLoader(classPath.elements, platform);
        SealedResourceHandler.register(classPath.sealed, loader);
        knowTheProtocolOnJava8();
        CommonPoolThreads.install(loader);
        Thread.currentThread().setContextClassLoader(loader);
        return MainClass.load(loader, entries.index.mainClass);
    }

    /**
     * Java 8 finds a protocol's handler only through the handler packages
     * the property lists, which the loader extends; later runtimes find it
     * through the archive's provider entry, and the property stays as the
     * application left it.
     */
    private static void knowTheProtocolOnJava8() {
        if (ClassPath.runtimeFeature() > 8) {
            return;
        }
        String property = "java.protocol.handler.pkgs";
        String packages = System.getProperty(property, "");
        String ours = "vrelrt.loader.protocol";
        System.setProperty(property, packages.isEmpty() ? ours : packages + "|" + ours);
    }

    /** The verifier binds the password and the other three fields to this archive. */
    private static void requirePassword(KeyMaterial keys, CipherSettings settings, ArchiveHeader header)
            throws LoaderFailure {
        boolean matches;
        try {
            matches = MessageDigest.isEqual(keys.verifier(settings), header.verifier());
        } catch (GeneralSecurityException e) {
            throw LoaderFailure.rejected(e);
        }
        if (!matches) {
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
