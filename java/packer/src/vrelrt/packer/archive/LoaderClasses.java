package vrelrt.packer.archive;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.LinkedHashMap;
import java.util.Map;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.Streams;

/**
 * The loader's class files, which the packer carries inside its own jar and
 * copies into every archive. The build lists them in a resource, so the
 * packer copies exactly what was compiled, nested classes included.
 */
public final class LoaderClasses {
    private static final String LIST = "/vrelrt/packer/loader-classes.list";

    private LoaderClasses() {
    }

    /** Class file paths (as jar entry names) to their bytes, in the listed order. */
    public static Map<String, byte[]> read() throws PackFailure {
        Map<String, byte[]> classes = new LinkedHashMap<String, byte[]>();
        try (InputStream list = open(LIST);
             BufferedReader lines = new BufferedReader(new InputStreamReader(list, StandardCharsets.UTF_8))) {
            for (String line; (line = lines.readLine()) != null; ) {
                if (!line.isEmpty()) {
                    classes.put(line, Streams.readAll(open("/" + line)));
                }
            }
        } catch (IOException e) {
            throw incomplete(e.getMessage());
        }
        if (classes.isEmpty()) {
            throw incomplete(LIST + " is empty");
        }
        return classes;
    }

    private static InputStream open(String resource) throws PackFailure {
        InputStream in = LoaderClasses.class.getResourceAsStream(resource);
        if (in == null) {
            throw incomplete(resource + " is missing");
        }
        return in;
    }

    private static PackFailure incomplete(String what) {
        return new PackFailure("packer.jar is incomplete: " + what);
    }
}
