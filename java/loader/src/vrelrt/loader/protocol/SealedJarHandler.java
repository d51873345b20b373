package vrelrt.loader.protocol;

import java.io.IOException;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLConnection;
import java.net.URLStreamHandler;
import vrelrt.loader.format.ArchiveIndex;
import vrelrt.loader.jar.SealedJar;

/**
 * The jar: protocol of the whole process while the application runs. A URL
 * of an entry of a sealed jar (jar:JAR!/ENTRY, JAR the URL the jar has or
 * would have beside the archive) opens a SealedJarConnection; every other
 * jar: URL is parsed, compared, hashed and opened by the runtime's own
 * handler (RuntimeJarUrls), so the application's plain jars and the
 * runtime's read as they always do. The archive file is at once the main
 * jar's URL and a real jar that holds the loader: a URL into it finds the
 * main jar's entry where that jar has one, and otherwise the file's own, as
 * the runtime found it before the loader ran (the URLs the runtime's loader
 * made of the loader's own classes, read again from their text).
 * The runtime finds this handler as PACKAGE.jar.Handler of the packages
 * java.protocol.handler.pkgs lists, through the system class loader, which
 * holds the loader (or, where it is the application's, answers for this one
 * class of the loader): Java 8 asks that property for every protocol, later
 * runtimes for jar: too (never their handler providers). URLs made before
 * it was registered keep the runtime's handler. A URL the loader makes of an
 * entry it has found holds a handler of its own that carries what it names
 * ({@link #urlOf}): opening it reads nothing again, while a URL made from
 * its text, or from it in another context, is read as any other.
 */
public class SealedJarHandler extends URLStreamHandler {
    private static final String HANDLER_PACKAGES = "java.protocol.handler.pkgs";
    /** Where the runtime finds protocol.jar.Handler, this class under the name it looks for. */
    private static final String HANDLER_PACKAGE = "vrelrt.loader.protocol";
    /** The class the runtime loads by name through the system class loader. */
    public static final String LOOKED_UP_CLASS = HANDLER_PACKAGE + ".jar.Handler";

    /** What a URL the loader made names; null in the process's handler. */
    private final JarUrl made;

    /** For the runtime, which makes one through the handler-package property. */
    public SealedJarHandler() {
        this(null);
    }

    private SealedJarHandler(JarUrl made) {
        this.made = made;
    }

    /**
     * The URL of an entry of a sealed jar under the name it is asked for
     * (entry null, name "": the jar itself), as the runtime writes it.
     */
    public static URL urlOf(SealedJar jar, ArchiveIndex.Entry entry, String name) {
        String file = JarUrl.file(jar.location.toString(), name);
        SealedJarHandler carrying = new SealedJarHandler(JarUrl.of(file, null).resolvedTo(jar, entry));
        try {
            return new URL(JarUrl.PROTOCOL, "", -1, file, carrying);
        } catch (MalformedURLException e) {
            throw new IllegalStateException("a URL with its own handler is always well formed", e);
        }
    }

    /**
     * Makes this the process's jar: handler: the runtime's is captured
     * first, the property extended (not replaced), then the runtime's table
     * of handlers emptied, which setting no factory does while none is set.
     * Nothing but the runtime runs before the loader, so none is; an
     * application may still set its own factory later.
     */
    public static void install() {
        RuntimeJarUrls.capture();
        String packages = System.getProperty(HANDLER_PACKAGES, "");
        System.setProperty(HANDLER_PACKAGES, packages.isEmpty() ? HANDLER_PACKAGE : packages + "|" + HANDLER_PACKAGE);
        URL.setURLStreamHandlerFactory(null);
    }

    @Override
    protected URLConnection openConnection(URL url) throws IOException {
        JarUrl named = made != null && made.isTextOf(url) ? made : resolve(JarUrl.of(url));
        if (named != null && named.sealed != null) {
            return new SealedJarConnection(url, named);
        }
        return RuntimeJarUrls.twin(url).openConnection();
    }

    /**
     * The sealed jar and entry a URL's text names, looked up once; unresolved
     * when it names no sealed jar, or an entry of the archive file's own
     * where the main jar has none of that name.
     */
    private static JarUrl resolve(JarUrl parts) {
        SealedJar jar = parts == null ? null : SealedJarRegistry.at(parts.jar);
        if (jar == null) {
            return parts;
        }
        if (parts.encodedEntry.isEmpty()) {
            return parts.resolvedTo(jar, null);
        }
        String name = parts.entryName();
        ArchiveIndex.Entry entry = name == null ? null : jar.resolve(name, parts.runtimeVersioned);
        return entry == null && jar.isArchiveFile ? parts : parts.resolvedTo(jar, entry);
    }

    /** The runtime's parse of the same text in the same context, so relative names resolve as in any jar. */
    @Override
    protected void parseURL(URL url, String text, int start, int limit) {
        URL parsed;
        try {
            String contextFile = url.getFile();
            parsed = contextFile == null ? RuntimeJarUrls.parse(text) : RuntimeJarUrls.parse(contextFile, text);
        } catch (MalformedURLException e) {
            // The URL constructor gives it back as a MalformedURLException with this message.
            throw new IllegalArgumentException(e.getMessage(), e);
        }
        setURL(url, parsed.getProtocol(), parsed.getHost(), parsed.getPort(), parsed.getAuthority(), parsed.getUserInfo(),
                parsed.getPath(), parsed.getQuery(), parsed.getRef());
    }

    @Override
    protected boolean sameFile(URL a, URL b) {
        try {
            return RuntimeJarUrls.twin(a).sameFile(b);
        } catch (MalformedURLException e) {
            return super.sameFile(a, b);
        }
    }

    @Override
    protected int hashCode(URL url) {
        try {
            return RuntimeJarUrls.twin(url).hashCode();
        } catch (MalformedURLException e) {
            return super.hashCode(url);
        }
    }
}
