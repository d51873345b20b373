package multijar.lib;

import java.io.ByteArrayOutputStream;
import java.io.InputStream;
import java.net.URL;

/** The library jar's own class, resource and service. */
public final class Greeting implements Runnable {
    public static String text() throws Exception {
        return read(Greeting.class.getResourceAsStream("greeting.txt"));
    }

    /** The resource again, through a URL made from another URL's text. */
    public static String fromUrl() throws Exception {
        URL url = Greeting.class.getResource("greeting.txt");
        return read(new URL(url, "greeting.txt").openStream());
    }

    @Override
    public void run() {
        System.out.println("service from the library");
    }

    private static String read(InputStream stream) throws Exception {
        try (InputStream in = stream) {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            for (int b; (b = in.read()) != -1; ) {
                out.write(b);
            }
            return new String(out.toByteArray(), "UTF-8").trim();
        }
    }
}
