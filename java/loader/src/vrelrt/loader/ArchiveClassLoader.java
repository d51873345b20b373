package vrelrt.loader;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLClassLoader;
import java.security.CodeSource;
import java.security.cert.Certificate;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.Enumeration;
import java.util.List;
import java.util.jar.Manifest;

/**
 * Defines the application's classes from decrypted bytes and serves its
 * resources from memory. It is a URLClassLoader over the application's
 * Class-Path jars, so those share one loader with the application as they
 * would under java -jar. Its parent is the platform loader, which keeps the
 * loader's own classes out of the application's sight.
 */
final class ArchiveClassLoader extends URLClassLoader {
    static {
        registerAsParallelCapable();
    }

    private static final String MANIFEST = "META-INF/MANIFEST.MF";

    private final ApplicationEntries entries;
    private final CodeSource codeSource;
    private final SealedResourceHandler resources = new SealedResourceHandler(this);
    private volatile Manifest manifest;

    ArchiveClassLoader(ApplicationEntries entries, URL archiveUrl, ClassLoader parent) {
        super(classPathUrls(entries.index.classPath, archiveUrl), parent);
        this.entries = entries;
        // Applications find their install directory through their code source.
        this.codeSource = new CodeSource(archiveUrl, (Certificate[]) null);
    }

    @Override
    protected Class<?> findClass(String name) throws ClassNotFoundException {
        byte[] bytes = sealedResource(name.replace('.', '/') + ".class");
        if (bytes == null) {
            return super.findClass(name);
        }
        try {
            definePackageOf(name);
            return defineClass(name, bytes, 0, bytes.length, codeSource);
        } finally {
            // The runtime has its own copy once defined; a decrypted class
            // left in the heap would outlive the class in any dump of it.
            Arrays.fill(bytes, (byte) 0);
        }
    }

    @Override
    public URL findResource(String name) {
        return entries.contains(name) ? resources.urlFor(name) : super.findResource(name);
    }

    @Override
    public Enumeration<URL> findResources(String name) throws IOException {
        List<URL> urls = new ArrayList<URL>();
        if (entries.contains(name)) {
            urls.add(resources.urlFor(name));
        }
        urls.addAll(Collections.list(super.findResources(name)));
        return Collections.enumeration(urls);
    }

    /** The decrypted bytes of an application entry, or null if there is none. */
    byte[] sealedResource(String name) {
        return entries.bytesOf(name);
    }

    /**
     * Java 8 leaves Package undefined for a plain defineClass; defining it from
     * the application's manifest keeps getImplementationVersion() and the like
     * working as they do from a jar.
     */
    private void definePackageOf(String className) {
        int dot = className.lastIndexOf('.');
        if (dot < 0) {
            return;
        }
        String packageName = className.substring(0, dot);
        if (getPackage(packageName) != null) {
            return;
        }
        try {
            Manifest appManifest = manifest();
            if (appManifest != null) {
                definePackage(packageName, appManifest, codeSource.getLocation());
            } else {
                definePackage(packageName, null, null, null, null, null, null, null);
            }
        } catch (IllegalArgumentException racedWithAnotherThread) {
            // Another thread defined it first; theirs is as good as ours.
        }
    }

    private Manifest manifest() {
        if (manifest == null) {
            byte[] bytes = sealedResource(MANIFEST);
            try {
                manifest = bytes == null ? null : new Manifest(new ByteArrayInputStream(bytes));
            } catch (IOException e) {
                manifest = null;
            }
        }
        return manifest;
    }

    /**
     * As java -jar does: URLs relative to the archive, separated by white
     * space; unusable ones are skipped. Split by hand, since a regular
     * expression here would load the regex engine into every start.
     */
    private static URL[] classPathUrls(String classPath, URL archiveUrl) {
        List<URL> urls = new ArrayList<URL>();
        int start = 0;
        for (int i = 0; i <= classPath.length(); i++) {
            if (i < classPath.length() && !isSpace(classPath.charAt(i))) {
                continue;
            }
            if (i > start) {
                try {
                    urls.add(new URL(archiveUrl, classPath.substring(start, i)));
                } catch (MalformedURLException e) {
                    // java -jar ignores such an entry too.
                }
            }
            start = i + 1;
        }
        return urls.toArray(new URL[0]);
    }

    /** What the regular expression \\s matches. */
    private static boolean isSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\u000B' || c == '\f' || c == '\r';
    }
}
