package vrelrt.loader;

import java.io.FileNotFoundException;
import java.io.IOException;
import java.net.InetAddress;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLConnection;
import java.net.URLStreamHandler;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * Handles the URLs of the application's resources: vrel:JAR!/ENTRY, shaped
 * as the runtime's jar:JAR!/ENTRY, JAR being the file URL the jar has (the
 * archive itself for the main jar) or would have beside it, ENTRY the
 * entry's name encoded as in a jar: URL. The text is all a URL needs: new
 * URL(url.toString()), url.toURI().toURL() and relative names resolved by
 * the standard parser (as XML parsers resolve system IDs) reach the same
 * entry, and its URI is opaque, as a jar: URL's is. The runtime
 * knows the protocol everywhere in the process, through
 * VrelHandlerProvider on Java 9 and later and through the handler-package
 * property (the subclass protocol.vrel.Handler) on Java 8. One archive runs
 * per process, so the elements sit in one static registry that the loader
 * fills before the application starts. Equality and hashing use the text
 * alone, so no host name is ever looked up; decryption happens only when a
 * stream is opened.
 */
public class SealedResourceHandler extends URLStreamHandler {
    static final String PROTOCOL = "vrel";
    private static final String SEPARATOR = "!/";
    private static final SealedResourceHandler INSTANCE = new SealedResourceHandler();
    private static volatile Map<String, SealedElement> registry = Collections.emptyMap();
    private static volatile ClassLoader application;

    /** For the runtime, which makes one through the provider or the handler-package property. */
    public SealedResourceHandler() {
    }

    static void register(List<SealedElement> elements, ClassLoader applicationLoader) {
        Map<String, SealedElement> byId = new HashMap<String, SealedElement>();
        for (SealedElement element : elements) {
            byId.put(element.location.toString(), element);
        }
        registry = byId;
        application = applicationLoader;
    }

    /** The application's loader, through which its own URL handlers are found; null before it runs. */
    static ClassLoader applicationLoader() {
        return application;
    }

    static URL urlFor(URL element, String encodedName) {
        try {
            return new URL(PROTOCOL, "", -1, element + SEPARATOR + encodedName, INSTANCE);
        } catch (MalformedURLException e) {
            throw new IllegalStateException("a URL with its own handler is always well formed", e);
        }
    }

    /** The element a URL names, or null. */
    static SealedElement elementOf(URL url) {
        String path = url.getPath();
        int separator = path.indexOf(SEPARATOR);
        return separator > 0 ? registry.get(path.substring(0, separator)) : null;
    }

    /** The entry name a URL names, decoded; null if it names none or its escapes are not UTF-8. */
    static String entryNameOf(URL url) {
        String path = url.getPath();
        int separator = path.indexOf(SEPARATOR);
        return separator < 0 ? null : PathCodec.decode(path.substring(separator + SEPARATOR.length()));
    }

    @Override
    protected URLConnection openConnection(URL url) {
        return new SealedResourceConnection(url);
    }

    /**
     * A name with a leading slash is taken from the element's root, as the
     * jar: handler takes it from the jar's; everything else is the standard
     * parser's.
     */
    @Override
    protected void parseURL(URL url, String text, int start, int limit) {
        String rest = text.substring(start, limit);
        String context = url.getPath();
        int separator = context == null ? -1 : context.indexOf(SEPARATOR);
        if (separator > 0 && rest.startsWith("/") && !rest.startsWith("//") && !rest.contains(SEPARATOR)) {
            int question = rest.indexOf('?');
            String path = context.substring(0, separator + 1) + (question < 0 ? rest : rest.substring(0, question));
            String query = question < 0 ? null : rest.substring(question + 1);
            setURL(url, url.getProtocol(), url.getHost(), url.getPort(), url.getAuthority(), url.getUserInfo(), path,
                    query, url.getRef());
        } else {
            super.parseURL(url, text, start, limit);
        }
    }

    @Override
    protected boolean equals(URL a, URL b) {
        return a.toExternalForm().equals(b.toExternalForm());
    }

    @Override
    protected int hashCode(URL url) {
        return url.toExternalForm().hashCode();
    }

    @Override
    protected boolean sameFile(URL a, URL b) {
        return a.getProtocol().equals(b.getProtocol()) && String.valueOf(a.getFile()).equals(String.valueOf(b.getFile()))
                && hostsEqual(a, b) && a.getPort() == b.getPort();
    }

    @Override
    protected boolean hostsEqual(URL a, URL b) {
        return String.valueOf(a.getHost()).equalsIgnoreCase(String.valueOf(b.getHost()));
    }

    @Override
    protected synchronized InetAddress getHostAddress(URL url) {
        return null;
    }

    /** The failure a jar: connection gives for an entry its jar does not hold. */
    static IOException notFound(URL url) {
        return new FileNotFoundException("JAR entry " + entryNameOf(url) + " not found in " + url);
    }
}
