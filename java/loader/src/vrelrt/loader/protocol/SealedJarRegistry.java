package vrelrt.loader.protocol;

import java.io.File;
import java.net.MalformedURLException;
import java.net.URL;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import vrelrt.loader.jar.SealedJar;

/**
 * The application's sealed jars by the URL each has or would have beside
 * the archive, and its class loader. One archive runs per process, so this
 * is one static registry, filled before the application starts and read by
 * the jar: handler and the URL handler provider. A jar's URL is found by its
 * text, and failing that by the file it names (file:///x and file:/x, the
 * host localhost or ~, a path with "." or "..", a drive letter in another
 * case on Windows), as the runtime opens a jar: URL's jar by its file.
 */
public final class SealedJarRegistry {
    private static volatile Map<String, SealedJar> byText = Collections.emptyMap();
    private static volatile Map<Path, SealedJar> byPath = Collections.emptyMap();
    private static volatile ClassLoader application;

    private SealedJarRegistry() {
    }

    public static void register(List<SealedJar> jars, ClassLoader applicationLoader) {
        Map<String, SealedJar> texts = new HashMap<String, SealedJar>();
        Map<Path, SealedJar> paths = new HashMap<Path, SealedJar>();
        for (SealedJar jar : jars) {
            String text = jar.location.toString();
            texts.put(text, jar);
            Path path = pathOf(text);
            if (path != null) {
                paths.put(path, jar);
            }
        }
        byText = texts;
        byPath = paths;
        application = applicationLoader;
    }

    /** The sealed jar at a jar's URL, given as text; null when it names none. */
    static SealedJar at(String jarUrl) {
        SealedJar jar = byText.get(jarUrl);
        if (jar != null || byPath.isEmpty()) {
            return jar;
        }
        Path path = pathOf(jarUrl);
        return path == null ? null : byPath.get(path);
    }

    /** The application's loader, through which its own URL handlers are found; null before it runs. */
    static ClassLoader applicationLoader() {
        return application;
    }

    /** The local file a file: URL names, made absolute and normalised; null for any other URL. */
    private static Path pathOf(String text) {
        if (!text.regionMatches(true, 0, "file:", 0, 5)) {
            return null;
        }
        try {
            URL url = new URL(text);
            String host = url.getHost();
            // The hosts for which the runtime's jar: handler opens the local file (ParseUtil.isLocalFileURL):
            // another host's jar is never this machine's, and the runtime's handler answers for it.
            if (host != null && !host.isEmpty() && !host.equals("~") && !host.equalsIgnoreCase("localhost")) {
                return null;
            }
            String path = PathCodec.decode(url.getPath());
            return path == null ? null : new File(path).getAbsoluteFile().toPath().normalize();
        } catch (MalformedURLException | InvalidPathException e) {
            return null;
        }
    }
}
