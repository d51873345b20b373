package probe;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.util.ArrayList;
import java.util.Enumeration;
import java.util.List;

/**
 * Prints the probe's lines. A URL's scheme and location are the one thing a
 * run from the archive may show differently, so both are written the same
 * way for both runs: the folder the probe runs from becomes HOME, and the
 * jar of a jar: or vrel: URL becomes the jar's path below it in angle
 * brackets.
 */
final class Report {
    private final String home;

    Report() {
        String location = Probe.class.getProtectionDomain().getCodeSource().getLocation().toString();
        home = location.substring(0, location.lastIndexOf('/') + 1);
    }

    void line(String key, Object value) {
        System.out.println(key + ": " + (value instanceof String ? norm((String) value) : value));
    }

    String norm(String text) {
        String out = text.replace(home, "HOME/");
        out = out.replaceAll("(jar|vrel):HOME/([^!]*)!/", "<$2>/");
        return out;
    }

    String url(URL url) {
        return url == null ? "null" : norm(url.toString());
    }

    String urls(Enumeration<URL> urls) {
        List<String> out = new ArrayList<String>();
        while (urls.hasMoreElements()) {
            out.add(url(urls.nextElement()));
        }
        return out.toString();
    }

    static String text(InputStream stream) throws IOException {
        if (stream == null) {
            return "null";
        }
        try (InputStream in = stream) {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] chunk = new byte[4096];
            for (int n; (n = in.read(chunk)) != -1; ) {
                out.write(chunk, 0, n);
            }
            return new String(out.toByteArray(), "UTF-8").trim();
        }
    }

    /** What an attempt gives, or the exception's class and message. */
    interface Attempt {
        Object run() throws Exception;
    }

    String attempt(Attempt attempt) {
        try {
            Object value = attempt.run();
            return value instanceof URL ? url((URL) value) : String.valueOf(value);
        } catch (Exception e) {
            return e.getClass().getName();
        }
    }
}
