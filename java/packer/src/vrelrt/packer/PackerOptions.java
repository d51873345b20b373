package vrelrt.packer;

import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import vrelrt.loader.KeyMaterial;

/**
 * The packer's command line. packer.jar makes an archive:
 * --jar APP.jar --key-file FILE --out ARCHIVE [--seed HEX] [--iterations N] [--plain JAR]...
 * vrel-pack.jar makes a shipment folder, the launcher and its archive, from
 * an application jar, an archive made before, or the digests of one made
 * elsewhere: (--jar APP.jar [--plain JAR]... | --archive FILE | --md5 HEX --sha1 HEX)
 * --key-file FILE --out DIR [--icon FILE.png] [--seed HEX] [--iterations N].
 * Each option is given once but --plain, which names one jar each time; a
 * new option is a name in a list below and a field.
 */
final class PackerOptions {
    enum Output { ARCHIVE, SHIPMENT }

    static final String USAGE = "usage: java -jar packer.jar --jar APP.jar --key-file FILE --out ARCHIVE"
            + " [--seed HEX] [--iterations N] [--plain JAR]...";
    static final String SHIPMENT_USAGE = "usage: java -jar vrel-pack.jar (--jar APP.jar [--plain JAR]... | --archive FILE"
            + " | --md5 HEX --sha1 HEX) --key-file FILE --out DIR [--icon FILE.png] [--seed HEX] [--iterations N]";

    private static final List<String> ARCHIVE_OPTIONS =
            Arrays.asList("--jar", "--key-file", "--out", "--seed", "--iterations");
    private static final List<String> SHIPMENT_OPTIONS =
            Arrays.asList("--jar", "--archive", "--md5", "--sha1", "--key-file", "--out", "--icon", "--seed",
                    "--iterations");

    /** Null when a shipment is made for an archive packed before or elsewhere. */
    final Path applicationJar;
    final Path keyFile;
    /** The archive (packer.jar) or the shipment folder (vrel-pack.jar). */
    final Path out;
    /** Null unless the salt should be reproducible. */
    final byte[] seed;
    /** PBKDF2's count, kept in the archive's header for the loader. */
    final int iterations;
    /** A shipment's archive packed before; null otherwise. */
    final Path archive;
    /** The digests of a shipment's archive made elsewhere; null otherwise. */
    final byte[] md5;
    final byte[] sha1;
    /** A shipment's icon; null for the drawn one. */
    final Path icon;
    /** Jars of the application's Class-Path to keep beside the archive rather than inside it. */
    final List<Path> plainJars;

    private PackerOptions(Map<String, String> given, List<Path> plainJars, Output output) throws PackFailure {
        this.applicationJar = path(given.get("--jar"));
        this.keyFile = path(given.get("--key-file"));
        this.out = path(given.get("--out"));
        this.seed = given.containsKey("--seed") ? hex(given.get("--seed"), output) : null;
        this.iterations = given.containsKey("--iterations") ? iterations(given.get("--iterations"), output)
                : KeyMaterial.DEFAULT_ITERATIONS;
        this.archive = path(given.get("--archive"));
        this.md5 = given.containsKey("--md5") ? digest(given.get("--md5"), "--md5", 16, output) : null;
        this.sha1 = given.containsKey("--sha1") ? digest(given.get("--sha1"), "--sha1", 20, output) : null;
        this.icon = path(given.get("--icon"));
        this.plainJars = Collections.unmodifiableList(plainJars);
    }

    static PackerOptions parse(String[] args) throws PackFailure {
        return parse(args, Output.ARCHIVE);
    }

    static PackerOptions parse(String[] args, Output output) throws PackFailure {
        List<String> known = output == Output.ARCHIVE ? ARCHIVE_OPTIONS : SHIPMENT_OPTIONS;
        Map<String, String> given = new HashMap<String, String>();
        List<Path> plainJars = new ArrayList<Path>();
        for (int i = 0; i < args.length; i += 2) {
            String option = args[i];
            if (i + 1 >= args.length) {
                throw usage(option + " needs a value", output);
            }
            if (option.equals("--plain")) {
                plainJars.add(Paths.get(args[i + 1]));
                continue;
            }
            if (!known.contains(option) || given.containsKey(option)) {
                throw usage("unknown or repeated option " + option, output);
            }
            given.put(option, args[i + 1]);
        }
        if (output == Output.ARCHIVE) {
            if (!given.containsKey("--jar") || !given.containsKey("--key-file") || !given.containsKey("--out")) {
                throw usage("--jar, --key-file and --out are all required", output);
            }
            return new PackerOptions(given, plainJars, output);
        }
        int sources = (given.containsKey("--jar") ? 1 : 0) + (given.containsKey("--archive") ? 1 : 0)
                + (given.containsKey("--md5") || given.containsKey("--sha1") ? 1 : 0);
        if (sources != 1) {
            throw usage("give one of --jar, --archive, or --md5 with --sha1", output);
        }
        if (given.containsKey("--md5") != given.containsKey("--sha1")) {
            throw usage("--md5 and --sha1 go together", output);
        }
        if (!given.containsKey("--jar") && (given.containsKey("--seed") || given.containsKey("--iterations")
                || !plainJars.isEmpty())) {
            throw usage("--seed, --iterations and --plain pack an archive: they go with --jar", output);
        }
        if (!given.containsKey("--key-file") || !given.containsKey("--out")) {
            throw usage("--key-file and --out are both required", output);
        }
        return new PackerOptions(given, plainJars, output);
    }

    private static Path path(String value) {
        return value == null ? null : Paths.get(value);
    }

    private static byte[] digest(String text, String option, int size, Output output) throws PackFailure {
        if (text.length() != 2 * size) {
            throw usage(option + " needs " + 2 * size + " hex digits", output);
        }
        return hex(text, option, output);
    }

    private static int iterations(String text, Output output) throws PackFailure {
        String range = "--iterations needs a whole number from " + KeyMaterial.MIN_ITERATIONS + " to "
                + KeyMaterial.MAX_ITERATIONS;
        if (text.isEmpty() || text.length() > 9) {
            throw usage(range, output);
        }
        int value = 0;
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c < '0' || c > '9') {
                throw usage(range, output);
            }
            value = value * 10 + (c - '0');
        }
        if (value < KeyMaterial.MIN_ITERATIONS || value > KeyMaterial.MAX_ITERATIONS) {
            throw usage(range, output);
        }
        return value;
    }

    private static byte[] hex(String text, Output output) throws PackFailure {
        if (text.isEmpty() || text.length() % 2 != 0) {
            throw usage("--seed needs a non-empty, even number of hex digits", output);
        }
        return hex(text, "--seed", output);
    }

    private static byte[] hex(String text, String option, Output output) throws PackFailure {
        byte[] bytes = new byte[text.length() / 2];
        for (int i = 0; i < bytes.length; i++) {
            int high = Character.digit(text.charAt(2 * i), 16);
            int low = Character.digit(text.charAt(2 * i + 1), 16);
            if (high < 0 || low < 0) {
                throw usage(option + " needs hex digits only", output);
            }
            bytes[i] = (byte) (high << 4 | low);
        }
        return bytes;
    }

    private static PackFailure usage(String problem, Output output) {
        return new PackFailure(PackFailure.USAGE,
                problem + " (" + (output == Output.ARCHIVE ? USAGE : SHIPMENT_USAGE) + ")");
    }
}
