package vrelrt.loader.protocol;

import java.net.MalformedURLException;
import java.net.URL;

/**
 * The runtime's own jar: handler, reached through public API alone: a jar:
 * URL made before the loader's handler was registered holds the runtime's
 * handler, and new URL(context, text) with a text of the same protocol
 * inherits the context's handler. So every jar: URL that is not a sealed
 * jar's is parsed, compared and opened by the runtime exactly as it would be
 * without the loader.
 */
public final class RuntimeJarUrls {
    private static volatile URL context;

    private RuntimeJarUrls() {
    }

    /** Must run before the loader's handler is registered. */
    static void capture() {
        try {
            context = new URL("jar:file:/!/");
        } catch (MalformedURLException e) {
            throw new IllegalStateException("the runtime parses a jar: URL of the root", e);
        }
    }

    /** What the runtime's handler makes of a whole jar: URL's text. */
    public static URL parse(String text) throws MalformedURLException {
        return new URL(context(), text);
    }

    /** What the runtime's handler makes of a text relative to a jar: URL whose file part is contextFile. */
    static URL parse(String contextFile, String text) throws MalformedURLException {
        return new URL(new URL(context(), JarUrl.PROTOCOL + ":" + contextFile), text);
    }

    /** The same URL, held by the runtime's handler. */
    static URL twin(URL url) throws MalformedURLException {
        return parse(url.toExternalForm());
    }

    private static URL context() {
        URL captured = context;
        if (captured == null) {
            throw new IllegalStateException("the runtime's jar: handler was not captured");
        }
        return captured;
    }
}
