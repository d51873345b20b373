package vrelrt.loader.classpath;

import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.Enumeration;
import java.util.List;
import java.util.jar.Attributes;
import java.util.jar.Manifest;

/**
 * The application's class loader: its class path in the runtime's order, the
 * main jar first, each element answering for itself (sealed in the archive,
 * a plain jar beside it, or a folder). Classes are defined with their own
 * element's code source and their package from that element's manifest, as
 * the runtime's application loader defines a jar's. Its parent is the
 * platform loader, which keeps the loader's own classes out of the
 * application's sight. It is a URLClassLoader, as scanners that walk the
 * class loaders expect: getURLs() lists the class path in its order, each
 * element as a URL through which its entries can be read (jar:JAR!/ for a
 * sealed jar, whose connection leads to its JarFile view; a plain jar's or a
 * folder's own file: URL), and a URL added with addURL is searched after
 * them by URLClassLoader itself.
 */
final class ArchiveClassLoader extends URLClassLoader {
    static {
        registerAsParallelCapable();
    }

    private final List<ClassPathElement<?>> elements;
    private final List<URL> listed;
    private volatile boolean hasAdded;

    ArchiveClassLoader(ClassPath path, ClassLoader parent) {
        super(new URL[0], parent);
        this.elements = path.elements;
        this.listed = path.urls;
    }

    /**
     * Parent first, as every loader, but only for the names its parent can
     * define at all (JdkPackages); the rest are looked up here at once.
     */
    @Override
    protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
        if (JdkPackages.mayHold(name)) {
            return super.loadClass(name, resolve);
        }
        synchronized (getClassLoadingLock(name)) {
            Class<?> type = findLoadedClass(name);
            if (type == null) {
                type = findClass(name);
            }
            if (resolve) {
                resolveClass(type);
            }
            return type;
        }
    }

    @Override
    protected Class<?> findClass(String name) throws ClassNotFoundException {
        String path = name.replace('.', '/').concat(".class");
        for (ClassPathElement<?> element : elements) {
            ClassPathElement.Found<?> found = element.find(path);
            if (found != null) {
                try {
                    return define(name, found);
                } catch (IOException e) {
                    throw ApplicationLoaderFrames.onMiss(new ClassNotFoundException(name, e));
                }
            }
        }
        if (hasAdded) {
            try {
                return super.findClass(name);
            } catch (ClassNotFoundException notInTheAddedUrls) {
                // Reported below as the application's loader reports it.
            }
        }
        throw ApplicationLoaderFrames.onMiss(new ClassNotFoundException(name));
    }

    @Override
    public URL findResource(String name) {
        for (ClassPathElement<?> element : elements) {
            URL url = urlOf(element.find(name));
            if (url != null) {
                return url;
            }
        }
        return hasAdded ? super.findResource(name) : null;
    }

    /**
     * A lookup of ImageIO's plugins is also where the loader turns ImageIO's
     * file cache off ({@link ImageIoCache}).
     */
    @Override
    public Enumeration<URL> findResources(String name) throws IOException {
        if (name.startsWith(ImageIoCache.PLUGIN_SERVICES)) {
            ImageIoCache.onPluginLookup();
        }
        List<URL> urls = new ArrayList<URL>();
        for (ClassPathElement<?> element : elements) {
            URL url = urlOf(element.find(name));
            if (url != null) {
                urls.add(url);
            }
        }
        if (hasAdded) {
            urls.addAll(Collections.list(super.findResources(name)));
        }
        return Collections.enumeration(urls);
    }

    /**
     * As ClassLoader's: the resource's URL opened. URLClassLoader's would
     * also open the jar file of each jar: connection, to close with the
     * loader; a sealed jar's stream holds no file.
     */
    @Override
    public InputStream getResourceAsStream(String name) {
        URL url = getResource(name);
        try {
            return url == null ? null : url.openStream();
        } catch (IOException e) {
            return null;
        }
    }

    @Override
    public URL[] getURLs() {
        URL[] added = super.getURLs();
        URL[] all = listed.toArray(new URL[listed.size() + added.length]);
        System.arraycopy(added, 0, all, listed.size(), added.length);
        return all;
    }

    /** As plugin hosts call it through reflection: the URL goes after the class path. */
    @Override
    protected void addURL(URL url) {
        super.addURL(url);
        hasAdded = true;
    }

    private static URL urlOf(ClassPathElement.Found<?> found) {
        return found == null ? null : found.url();
    }

    /** The decrypted class bytes are cleared as soon as the class is defined. */
    private Class<?> define(String name, ClassPathElement.Found<?> found) throws IOException {
        byte[] bytes = found.bytes();
        try {
            int dot = name.lastIndexOf('.');
            if (dot > 0) {
                defineOrCheckPackage(name.substring(0, dot), found.manifest(), found.codeSource().getLocation());
            }
            return defineClass(name, bytes, 0, bytes.length, found.codeSource());
        } finally {
            Arrays.fill(bytes, (byte) 0);
        }
    }

    /**
     * As the runtime's application loader does: the first class of a package
     * defines it from its element's manifest (the package's own section, then
     * the main attributes), and a sealed package takes classes only from the
     * element that sealed it.
     */
    private void defineOrCheckPackage(String packageName, Manifest manifest, URL location) {
        Package pkg = getAndVerifyPackage(packageName, manifest, location);
        if (pkg != null) {
            return;
        }
        try {
            if (manifest != null) {
                definePackage(packageName, manifest, location);
            } else {
                definePackage(packageName, null, null, null, null, null, null, null);
            }
        } catch (IllegalArgumentException definedByAnotherThread) {
            getAndVerifyPackage(packageName, manifest, location);
        }
    }

    @SuppressWarnings("deprecation")
    private Package getAndVerifyPackage(String packageName, Manifest manifest, URL location) {
        Package pkg = getPackage(packageName);
        if (pkg != null) {
            if (pkg.isSealed()) {
                if (!pkg.isSealed(location)) {
                    throw new SecurityException("sealing violation: package " + packageName + " is sealed");
                }
            } else if (manifest != null && isSealed(packageName, manifest)) {
                throw new SecurityException("sealing violation: can't seal package " + packageName
                        + ": already defined");
            }
        }
        return pkg;
    }

    private static boolean isSealed(String packageName, Manifest manifest) {
        Attributes section = manifest.getAttributes(packageName.replace('.', '/').concat("/"));
        String sealed = section == null ? null : section.getValue(Attributes.Name.SEALED);
        if (sealed == null) {
            sealed = manifest.getMainAttributes().getValue(Attributes.Name.SEALED);
        }
        return "true".equalsIgnoreCase(sealed);
    }
}
