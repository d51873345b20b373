package vrelrt.loader.classpath;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.Constructor;
import java.lang.reflect.Method;
import java.net.MalformedURLException;
import java.net.URL;
import java.security.CodeSource;
import java.security.MessageDigest;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.Manifest;
import java.util.zip.ZipFile;
import vrelrt.loader.base.ExitCode;
import vrelrt.loader.base.LoaderFailure;
import vrelrt.loader.crypto.Sha256;
import vrelrt.loader.protocol.JarUrl;
import vrelrt.loader.protocol.RuntimeJarUrls;

/**
 * A jar the vendor ships beside the archive (the packer's --plain), read as
 * the runtime's JarLoader reads a class-path jar: opened on first use and
 * verified, multi-release on a runtime that knows it, resources named
 * jar:file:...!/entry, classes signed by whoever signed their entry. A jar
 * that cannot be opened is skipped, as the runtime skips it; one whose bytes
 * are not those packed with the archive ends the run before any class of it
 * is defined, as an altered entry of the archive does.
 */
final class PlainJarElement extends ClassPathElement<JarEntry> {
    private final URL location;
    private final File file;
    /** The SHA-256 the jar had when it was packed. */
    private final byte[] digest;
    private JarFile jar;
    private boolean opened;

    PlainJarElement(URL location, File file, byte[] digest) {
        this.location = location;
        this.file = file;
        this.digest = digest;
    }

    @Override
    Found<JarEntry> find(String name) {
        JarFile open = jar();
        JarEntry entry = open == null ? null : open.getJarEntry(name);
        return entry == null ? null : new Found<JarEntry>(this, entry, name);
    }

    /**
     * Held by the runtime's own handler, as from its own loader; a
     * multi-release jar's by the entry's own name. Null where the runtime
     * makes no URL of it, and so finds no such resource.
     */
    @Override
    URL urlOf(JarEntry entry, String name) {
        try {
            return RuntimeJarUrls.parse(JarUrl.text(location.toString(), isMultiRelease(jar()) ? realName(entry) : name));
        } catch (MalformedURLException e) {
            return null;
        }
    }

    @Override
    byte[] bytesOf(JarEntry entry) throws IOException {
        try (InputStream in = jar().getInputStream(entry)) {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] chunk = new byte[8192];
            for (int n; (n = in.read(chunk)) != -1; ) {
                out.write(chunk, 0, n);
            }
            return out.toByteArray();
        }
    }

    @Override
    CodeSource codeSourceOf(JarEntry entry) {
        return new CodeSource(location, entry.getCodeSigners());
    }

    @Override
    Manifest manifest() throws IOException {
        return jar().getManifest();
    }

    @Override
    URL classPathUrl() {
        return location;
    }

    private synchronized JarFile jar() {
        if (!opened) {
            opened = true;
            jar = isAsPacked() ? open() : null;
        }
        return jar;
    }

    /**
     * Whether the file holds the bytes packed with the archive; false when it
     * cannot be read. Anything else halts the run in one line: a jar put in
     * its place would run in the application's loader, with all it can see.
     */
    private boolean isAsPacked() {
        byte[] actual;
        try (FileInputStream in = new FileInputStream(file)) {
            actual = Sha256.of(in);
        } catch (IOException e) {
            return false;
        }
        if (!MessageDigest.isEqual(actual, digest)) {
            new LoaderFailure(ExitCode.ARCHIVE_DAMAGED, "shipment altered: the jar kept plain at " + file
                    + " is not the one packed with the archive").reportAndHalt();
        }
        return true;
    }

    private JarFile open() {
        try {
            return openVersioned(file);
        } catch (IOException e) {
            return null;
        }
    }

    /** Opens the jar for this runtime's version (Java 9 on); Java 8 knows no versions. */
    private static JarFile openVersioned(File file) throws IOException {
        try {
            Class<?> version = Class.forName("java.lang.Runtime$Version");
            Constructor<JarFile> open = JarFile.class.getConstructor(File.class, boolean.class, int.class, version);
            Object runtime = JarFile.class.getMethod("runtimeVersion").invoke(null);
            return open.newInstance(file, true, ZipFile.OPEN_READ, runtime);
        } catch (java.lang.reflect.InvocationTargetException e) {
            if (e.getCause() instanceof IOException) {
                throw (IOException) e.getCause();
            }
            throw new IOException(e.getCause());
        } catch (ReflectiveOperationException e) {
            return new JarFile(file, true);
        }
    }

    private static boolean isMultiRelease(JarFile jar) {
        try {
            return (Boolean) JarFile.class.getMethod("isMultiRelease").invoke(jar);
        } catch (ReflectiveOperationException e) {
            return false;
        }
    }

    /** The versioned entry's own name (Java 10 on); before, the name asked for. */
    private static String realName(JarEntry entry) {
        try {
            Method method = JarEntry.class.getMethod("getRealName");
            return (String) method.invoke(entry);
        } catch (ReflectiveOperationException e) {
            return entry.getName();
        }
    }
}
