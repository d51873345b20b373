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
import vrelrt.loader.protocol.SealedJarHandler;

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
 *
 * <p>It is also the system class loader where the runtime's own options name
 * it (-Djava.system.class.loader, the runtime.image.options of facts.txt,
 * which a vendor's runtime carries from jlink --add-options). The runtime
 * then makes it with its own application loader, whose class path is the
 * archive, before it loads the main class through it. Until the start opens
 * it with the application's class path it answers through that loader for
 * the loader's own classes alone (Boot, and what the start needs), with no
 * resources; from then on it is the application's loader, and the
 * runtime's lookups through the system class loader (logging's handlers,
 * charset and file system providers, a container's parent loader) find the
 * application as from its jars. Of the loader, only Boot, which the runtime
 * loaded through it as the main class, and the jar: handler, which the
 * runtime looks up through it by name, are still found there.
 */
public final class ArchiveClassLoader extends URLClassLoader {
    static {
        registerAsParallelCapable();
    }

    /**
     * The runtime's application loader where the runtime made this its
     * system class loader; null for the loader the start makes itself.
     */
    private final ClassLoader archiveLoader;
    /** Null until the start opens the system class loader; from then on the application's class path. */
    private volatile ClassPath path;
    private volatile boolean hasAdded;

    /**
     * For the runtime, which makes the class -Djava.system.class.loader names
     * with its own application loader. The parent is that loader's, the
     * platform loader, as the application loader's is from the jars.
     */
    public ArchiveClassLoader(ClassLoader runtimeLoader) {
        super(new URL[0], runtimeLoader.getParent());
        this.archiveLoader = runtimeLoader;
    }

    ArchiveClassLoader(ClassPath path, ClassLoader parent) {
        super(new URL[0], parent);
        this.archiveLoader = null;
        this.path = path;
    }

    /** Whether this is the system class loader the runtime made, now given the class path; once only. */
    synchronized boolean open(ClassPath classPath) {
        if (archiveLoader == null || path != null) {
            return false;
        }
        path = classPath;
        return true;
    }

    /**
     * Parent first, as every loader, but only for the names its parent can
     * define at all (JdkPackages); the rest are looked up here at once. The
     * system class loader answers as the runtime's own until it is opened.
     */
    @Override
    protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
        if (path == null || archiveLoader != null && name.equals(SealedJarHandler.LOOKED_UP_CLASS)) {
            return archiveLoader.loadClass(name);
        }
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
        String entry = name.replace('.', '/').concat(".class");
        for (ClassPathElement<?> element : elements()) {
            ClassPathElement.Found<?> found = element.find(entry);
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

    /**
     * None until the system class loader is opened: the loader reads its
     * archive as a file, and the runtime finds no service of the loader's
     * through it, the URL handler provider among them, which only a system
     * class loader that cannot see the application needs.
     */
    @Override
    public URL getResource(String name) {
        return path == null ? null : super.getResource(name);
    }

    @Override
    public Enumeration<URL> getResources(String name) throws IOException {
        return path == null ? Collections.<URL>emptyEnumeration() : super.getResources(name);
    }

    @Override
    public URL findResource(String name) {
        for (ClassPathElement<?> element : elements()) {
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
        for (ClassPathElement<?> element : elements()) {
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
        ClassPath classPath = path;
        List<URL> listed = classPath == null ? Collections.<URL>emptyList() : classPath.urls;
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

    private List<ClassPathElement<?>> elements() {
        ClassPath classPath = path;
        return classPath == null ? Collections.<ClassPathElement<?>>emptyList() : classPath.elements;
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
