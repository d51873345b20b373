package vrelrt.loader.protocol;

import java.net.URL;
import vrelrt.loader.format.ArchiveIndex;
import vrelrt.loader.jar.SealedJar;

/**
 * The text of a jar: URL, jar:JAR!/ENTRY, taken apart as the runtime's
 * JarURLConnection takes it: JAR is everything before the first "!/" (the
 * jar's own URL), ENTRY everything after it, encoded as in a URL path
 * (PathCodec), and the fragment #runtime asks a multi-release jar for the
 * entry this runtime would load. The one place that writes or reads that
 * shape. Once resolved it also carries the sealed jar and the entry it
 * names, so that a URL the loader made is opened without being read again.
 * Two are equal when they name the same entry of the same jar text the same
 * way.
 */
public final class JarUrl {
    public static final String PROTOCOL = "jar";
    private static final String SEPARATOR = "!/";
    private static final String RUNTIME_VERSION = "runtime";

    /** The jar's URL, as the text before the separator. */
    final String jar;
    /** ENTRY as the URL writes it; empty for the jar itself. */
    final String encodedEntry;
    /** The #runtime fragment: a multi-release jar's entry for this runtime. */
    final boolean runtimeVersioned;
    /** The sealed jar it names, once resolved; null for any other jar. */
    final SealedJar sealed;
    /** Its entry in that jar; null for the jar itself or a name the jar does not hold. */
    final ArchiveIndex.Entry entry;

    private JarUrl(String jar, String encodedEntry, boolean runtimeVersioned, SealedJar sealed,
            ArchiveIndex.Entry entry) {
        this.jar = jar;
        this.encodedEntry = encodedEntry;
        this.runtimeVersioned = runtimeVersioned;
        this.sealed = sealed;
        this.entry = entry;
    }

    /** A jar: URL taken apart, or null when it is no jar: URL or has no separator. */
    static JarUrl of(URL url) {
        if (!PROTOCOL.equalsIgnoreCase(url.getProtocol())) {
            return null;
        }
        return of(url.getFile(), url.getRef());
    }

    /** The file part and fragment of a jar: URL taken apart, or null when it has no separator. */
    static JarUrl of(String file, String ref) {
        int separator = file == null ? -1 : file.indexOf(SEPARATOR);
        if (separator < 0) {
            return null;
        }
        return new JarUrl(file.substring(0, separator), file.substring(separator + SEPARATOR.length()),
                RUNTIME_VERSION.equals(ref), null, null);
    }

    /** The same URL, naming that entry (null: the jar itself, or none) of that sealed jar. */
    JarUrl resolvedTo(SealedJar jar, ArchiveIndex.Entry found) {
        return new JarUrl(this.jar, encodedEntry, runtimeVersioned, jar, found);
    }

    /** Whether the URL is this one's text: a URL made from it in another context is not. */
    boolean isTextOf(URL url) {
        return runtimeVersioned == isRuntimeVersioned(url.getRef())
                && (jar + SEPARATOR + encodedEntry).equals(url.getFile());
    }

    /** The file part of the URL of an entry ("" for the jar itself) of the jar at jarUrl. */
    static String file(String jarUrl, String entryName) {
        return jarUrl + SEPARATOR + PathCodec.encode(entryName);
    }

    /** The whole text of that URL, for a parser to make one of. */
    public static String text(String jarUrl, String entryName) {
        return PROTOCOL + ":" + file(jarUrl, entryName);
    }

    /** Whether a URL's fragment asks for this runtime's entry of a multi-release jar. */
    private static boolean isRuntimeVersioned(String ref) {
        return RUNTIME_VERSION.equals(ref);
    }

    /** The entry's name, decoded; null for the jar itself, or when its escapes are not UTF-8. */
    String entryName() {
        return encodedEntry.isEmpty() ? null : PathCodec.decode(encodedEntry);
    }

    @Override
    public boolean equals(Object other) {
        if (!(other instanceof JarUrl)) {
            return false;
        }
        JarUrl that = (JarUrl) other;
        return jar.equals(that.jar) && encodedEntry.equals(that.encodedEntry)
                && runtimeVersioned == that.runtimeVersioned;
    }

    @Override
    public int hashCode() {
        return (jar.hashCode() * 31 + encodedEntry.hashCode()) * 2 + (runtimeVersioned ? 1 : 0);
    }
}
