package vrelrt.loader;

import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLStreamHandler;

/**
 * The text of a jar: URL, jar:JAR!/ENTRY, taken apart as the runtime's
 * JarURLConnection takes it: JAR is everything before the first "!/" (the
 * jar's own URL), ENTRY everything after it, encoded as in a URL path
 * (PathCodec), and the fragment #runtime asks a multi-release jar for the
 * entry this runtime would load. The one place that writes or reads that
 * shape; it knows nothing of handlers or of the archive.
 */
final class JarEntryUrl {
    static final String PROTOCOL = "jar";
    private static final String SEPARATOR = "!/";
    private static final String RUNTIME_VERSION = "runtime";

    /** The jar's URL, as the text before the separator. */
    final String jar;
    /** ENTRY as the URL writes it; empty for the jar itself. */
    final String encodedEntry;
    /** The #runtime fragment: a multi-release jar's entry for this runtime. */
    final boolean runtimeVersioned;

    private JarEntryUrl(String jar, String encodedEntry, boolean runtimeVersioned) {
        this.jar = jar;
        this.encodedEntry = encodedEntry;
        this.runtimeVersioned = runtimeVersioned;
    }

    /** A jar: URL taken apart, or null when it is no jar: URL or has no separator. */
    static JarEntryUrl of(URL url) {
        if (!PROTOCOL.equalsIgnoreCase(url.getProtocol())) {
            return null;
        }
        String file = url.getFile();
        int separator = file == null ? -1 : file.indexOf(SEPARATOR);
        if (separator < 0) {
            return null;
        }
        return new JarEntryUrl(file.substring(0, separator), file.substring(separator + SEPARATOR.length()),
                RUNTIME_VERSION.equals(url.getRef()));
    }

    /** The URL of an entry of the jar at jarUrl ("" for the jar itself), held by the given handler. */
    static URL url(String jarUrl, String entryName, URLStreamHandler handler) {
        try {
            return new URL(PROTOCOL, "", -1, jarUrl + SEPARATOR + PathCodec.encode(entryName), handler);
        } catch (MalformedURLException e) {
            throw new IllegalStateException("a URL with its own handler is always well formed", e);
        }
    }

    /** The text of that URL, for a parser to make one of. */
    static String text(String jarUrl, String entryName) {
        return PROTOCOL + ":" + jarUrl + SEPARATOR + PathCodec.encode(entryName);
    }

    /** The entry's name, decoded; null for the jar itself, or when its escapes are not UTF-8. */
    String entryName() {
        return encodedEntry.isEmpty() ? null : PathCodec.decode(encodedEntry);
    }
}
