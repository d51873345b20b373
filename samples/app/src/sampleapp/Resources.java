package sampleapp;

import java.io.ByteArrayOutputStream;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.Properties;

/** Reads the sample's resources the two usual ways, next to a class and through the context loader. */
final class Resources {
    private Resources() {
    }

    static String greeting() throws IOException {
        return readText(Resources.class.getResourceAsStream("greeting.txt"), "greeting.txt").trim();
    }

    static String edition() throws IOException {
        ClassLoader loader = Thread.currentThread().getContextClassLoader();
        Properties properties = new Properties();
        try (InputStream in = require(loader.getResourceAsStream("sample.properties"), "sample.properties")) {
            properties.load(in);
        }
        return properties.getProperty("edition");
    }

    private static String readText(InputStream stream, String name) throws IOException {
        try (InputStream in = require(stream, name)) {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] chunk = new byte[4096];
            for (int n; (n = in.read(chunk)) != -1; ) {
                out.write(chunk, 0, n);
            }
            return new String(out.toByteArray(), StandardCharsets.UTF_8);
        }
    }

    private static InputStream require(InputStream in, String name) throws FileNotFoundException {
        if (in == null) {
            throw new FileNotFoundException("resource " + name + " is missing");
        }
        return in;
    }
}
