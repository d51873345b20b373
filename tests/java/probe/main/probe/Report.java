package probe;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.util.ArrayList;
import java.util.Enumeration;
import java.util.List;

/**
 * Prints the probe's lines. The folder the probe runs from is the one thing
 * the two runs may show differently, so it is written HOME/ in both, as a
 * URL and as a path; URLs are printed whole, protocol and all.
 */
final class Report {
    private final String home;
    private final String homePath;

    Report() {
        String location = Probe.class.getProtectionDomain().getCodeSource().getLocation().toString();
        home = location.substring(0, location.lastIndexOf('/') + 1);
        String path;
        try {
            path = new java.io.File(new java.net.URI(home)).getPath() + java.io.File.separator;
        } catch (java.net.URISyntaxException e) {
            throw new IllegalStateException(e);
        }
        homePath = path;
    }

    void line(String key, Object value) {
        System.out.println(key + ": " + (value instanceof String ? norm((String) value) : value));
    }

    String norm(String text) {
        return text.replace(home, "HOME/").replace(homePath, "HOME/");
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

    /** The length of a stream's bytes and the start of their SHA-256, which tells any two contents apart. */
    static String digest(InputStream stream) throws IOException {
        if (stream == null) {
            return "null";
        }
        try (InputStream in = stream) {
            java.security.MessageDigest sha256 = java.security.MessageDigest.getInstance("SHA-256");
            long length = 0;
            byte[] chunk = new byte[8192];
            for (int n; (n = in.read(chunk)) != -1; length += n) {
                sha256.update(chunk, 0, n);
            }
            StringBuilder hex = new StringBuilder();
            for (byte b : java.util.Arrays.copyOf(sha256.digest(), 6)) {
                hex.append(String.format("%02x", b));
            }
            return length + " " + hex;
        } catch (java.security.NoSuchAlgorithmException e) {
            throw new IllegalStateException(e);
        }
    }

    /** What an attempt gives, or the exception's class. */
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
