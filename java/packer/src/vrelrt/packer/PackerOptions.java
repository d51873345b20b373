package vrelrt.packer;

import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import vrelrt.loader.KeyMaterial;

/**
 * The packer's command line: --jar APP.jar --key-file FILE --out ARCHIVE
 * [--seed HEX] [--iterations N] [--plain JAR]...
 */
final class PackerOptions {
    static final String USAGE = "usage: java -jar packer.jar --jar APP.jar --key-file FILE --out ARCHIVE"
            + " [--seed HEX] [--iterations N] [--plain JAR]...";

    final Path applicationJar;
    final Path keyFile;
    final Path out;
    /** Null unless the salt should be reproducible. */
    final byte[] seed;
    /** PBKDF2's count, kept in the archive's header for the loader. */
    final int iterations;
    /** Jars of the application's Class-Path to keep beside the archive rather than inside it. */
    final List<Path> plainJars;

    private PackerOptions(Path applicationJar, Path keyFile, Path out, byte[] seed, int iterations,
            List<Path> plainJars) {
        this.applicationJar = applicationJar;
        this.keyFile = keyFile;
        this.out = out;
        this.seed = seed;
        this.iterations = iterations;
        this.plainJars = Collections.unmodifiableList(plainJars);
    }

    static PackerOptions parse(String[] args) throws PackFailure {
        String jar = null;
        String keyFile = null;
        String out = null;
        String seed = null;
        String iterations = null;
        List<Path> plainJars = new ArrayList<Path>();
        for (int i = 0; i < args.length; i += 2) {
            String option = args[i];
            if (i + 1 >= args.length) {
                throw usage(option + " needs a value");
            }
            String value = args[i + 1];
            if (option.equals("--jar") && jar == null) {
                jar = value;
            } else if (option.equals("--key-file") && keyFile == null) {
                keyFile = value;
            } else if (option.equals("--out") && out == null) {
                out = value;
            } else if (option.equals("--seed") && seed == null) {
                seed = value;
            } else if (option.equals("--iterations") && iterations == null) {
                iterations = value;
            } else if (option.equals("--plain")) {
                plainJars.add(Paths.get(value));
            } else {
                throw usage("unknown or repeated option " + option);
            }
        }
        if (jar == null || keyFile == null || out == null) {
            throw usage("--jar, --key-file and --out are all required");
        }
        return new PackerOptions(Paths.get(jar), Paths.get(keyFile), Paths.get(out), seed == null ? null : hex(seed),
                iterations == null ? KeyMaterial.DEFAULT_ITERATIONS : iterations(iterations), plainJars);
    }

    private static int iterations(String text) throws PackFailure {
        String range = "--iterations needs a whole number from " + KeyMaterial.MIN_ITERATIONS + " to "
                + KeyMaterial.MAX_ITERATIONS;
        if (text.isEmpty() || text.length() > 9) {
            throw usage(range);
        }
        int value = 0;
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c < '0' || c > '9') {
                throw usage(range);
            }
            value = value * 10 + (c - '0');
        }
        if (value < KeyMaterial.MIN_ITERATIONS || value > KeyMaterial.MAX_ITERATIONS) {
            throw usage(range);
        }
        return value;
    }

    private static byte[] hex(String text) throws PackFailure {
        if (text.isEmpty() || text.length() % 2 != 0) {
            throw usage("--seed needs a non-empty, even number of hex digits");
        }
        byte[] bytes = new byte[text.length() / 2];
        for (int i = 0; i < bytes.length; i++) {
            int high = Character.digit(text.charAt(2 * i), 16);
            int low = Character.digit(text.charAt(2 * i + 1), 16);
            if (high < 0 || low < 0) {
                throw usage("--seed needs hex digits only");
            }
            bytes[i] = (byte) (high << 4 | low);
        }
        return bytes;
    }

    private static PackFailure usage(String problem) {
        return new PackFailure(PackFailure.USAGE, problem + " (" + USAGE + ")");
    }
}
