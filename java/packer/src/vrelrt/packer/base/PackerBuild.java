package vrelrt.packer.base;

import java.io.IOException;
import java.io.InputStream;
import java.net.JarURLConnection;
import java.net.URL;
import java.net.URLConnection;
import java.util.jar.Manifest;
import vrelrt.loader.base.Facts;

/**
 * Which packer this is: its version, and how its jar was built. The same
 * sources compiled by another release of javac give other class files, and
 * so other loader classes in every archive; build-jars.sh names the
 * compiler in the jar's Created-By, and the class files carry their format
 * version, so two builds can be told apart.
 */
public final class PackerBuild {
    /** Changed with what the packer writes or takes (facts.txt). */
    public static final String VERSION = Facts.PACKER_VERSION;
    private static final String MADE_WITH = " with ";

    private PackerBuild() {
    }

    /** The compiler build-jars.sh names ("javac 17.0.15"); null for a jar it did not build. */
    public static String compiler() {
        Manifest manifest = manifest();
        String createdBy = manifest == null ? null : manifest.getMainAttributes().getValue("Created-By");
        int with = createdBy == null || !createdBy.startsWith("build-jars.sh") ? -1 : createdBy.indexOf(MADE_WITH);
        return with < 0 ? null : createdBy.substring(with + MADE_WITH.length());
    }

    /** The format version of the packer's class files, major.minor (52.0 is Java 8's). */
    public static String classFileVersion() {
        try (InputStream in = PackerBuild.class.getResourceAsStream("PackerBuild.class")) {
            byte[] head = new byte[8];
            int n = 0;
            for (int read; n < head.length && (read = in.read(head, n, head.length - n)) > 0; ) {
                n += read;
            }
            return n < head.length ? "unknown" : ((head[6] & 0xff) << 8 | head[7] & 0xff) + "."
                    + ((head[4] & 0xff) << 8 | head[5] & 0xff);
        } catch (IOException | RuntimeException e) {
            return "unknown";
        }
    }

    /** "built by javac 17.0.15 as class files of version 52.0", or without the compiler when none is named. */
    public static String describe() {
        String compiler = compiler();
        return "built " + (compiler == null ? "" : "by " + compiler + " ") + "as class files of version "
                + classFileVersion();
    }

    /** The manifest of the jar this class came from; null when it came from no jar. */
    private static Manifest manifest() {
        URL self = PackerBuild.class.getResource("PackerBuild.class");
        try {
            URLConnection connection = self == null ? null : self.openConnection();
            return connection instanceof JarURLConnection ? ((JarURLConnection) connection).getManifest() : null;
        } catch (IOException e) {
            return null;
        }
    }
}
