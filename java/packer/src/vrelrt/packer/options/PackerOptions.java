package vrelrt.packer.options;

import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import vrelrt.loader.key.KeyMaterial;
import vrelrt.packer.options.OptionTable.Mode;
import vrelrt.packer.options.OptionTable.Option;
import vrelrt.packer.options.OptionTable.Place;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.Report;

/**
 * A packer's command line, read by the rows of {@link OptionTable}: which
 * options the jar takes, which need a value, which go alone, which source
 * each belongs to. What is left here is the value of each.
 */
public final class PackerOptions {
    /** What the command line asks for. */
    public enum Action { PACK, HELP, VERSION, ARCHIVE_NAME, RUNTIME_OPTIONS, NEW_KEY_FILE }

    final Mode mode;
    public final Action action;
    /** Null when a shipment is made for an archive packed before or elsewhere. */
    public final Path applicationJar;
    public final Path keyFile;
    /** The archive (packer.jar) or the shipment folder (vrel-pack.jar). */
    public final Path out;
    /** Null unless the salt should be reproducible. */
    public final byte[] seed;
    /** PBKDF2's count as --iterations gives it, kept in the archive's header; 0 for the password's own. */
    public final int iterations;
    /** A shipment's archive packed before; null otherwise. */
    public final Path archive;
    /** The digests of a shipment's archive made elsewhere; null otherwise. */
    public final byte[] md5;
    public final byte[] sha1;
    /** A shipment's icon; null for the drawn one. */
    public final Path icon;
    /** The runtime image a shipment carries as its jre; null for none. */
    public final Path runtime;
    /** Jars of the application's Class-Path to keep beside the archive rather than inside it, as given. */
    public final List<String> plainJars;
    /** Folders of the application's Class-Path whose classes and service files are used, as given. */
    public final List<String> codeFolders;
    /** The key file --new-key-file writes. */
    public final Path newKeyFile;
    /** Where the JSON summary of what was written goes; null for none. */
    public final Path summary;
    /** Check every input and write nothing. */
    public final boolean dryRun;
    /** --quiet or --verbose; NORMAL without either. */
    public final Report.Level level;

    private PackerOptions(Mode mode, Action action, Map<String, List<String>> given) throws PackFailure {
        this.mode = mode;
        this.action = action;
        this.applicationJar = path(given, "--jar", mode);
        this.keyFile = path(given, "--key-file", mode);
        this.out = path(given, "--out", mode);
        this.seed = given.containsKey("--seed") ? seed(one(given, "--seed"), mode) : null;
        this.iterations = given.containsKey("--iterations") ? iterations(one(given, "--iterations"), mode) : 0;
        this.archive = path(given, "--archive", mode);
        this.md5 = given.containsKey("--md5") ? digest(one(given, "--md5"), "--md5", 16, mode) : null;
        this.sha1 = given.containsKey("--sha1") ? digest(one(given, "--sha1"), "--sha1", 20, mode) : null;
        this.icon = path(given, "--icon", mode);
        this.runtime = path(given, "--runtime", mode);
        this.newKeyFile = path(given, "--new-key-file", mode);
        this.plainJars = names(given, "--plain", mode);
        this.summary = path(given, "--summary", mode);
        this.dryRun = given.containsKey("--dry-run");
        this.level = given.containsKey("--quiet") ? Report.Level.QUIET
                : given.containsKey("--verbose") ? Report.Level.VERBOSE : Report.Level.NORMAL;
        this.codeFolders = names(given, "--admit-code", mode);
    }

    public static PackerOptions parse(String[] args, Mode mode) throws PackFailure {
        List<String> words = ArgumentFiles.expand(args);
        Map<String, List<String>> given = new LinkedHashMap<String, List<String>>();
        Option alone = null;
        for (int i = 0; i < words.size(); i++) {
            String word = words.get(i);
            int equals = word.startsWith("--") ? word.indexOf('=') : -1;
            String name = equals < 0 ? word : word.substring(0, equals);
            Option option = OptionTable.find(mode, name);
            if (option == null) {
                throw usage("unknown option " + name, mode);
            }
            String value = "";
            if (option.value == null && equals >= 0) {
                throw usage(option.name + " takes no value", mode);
            }
            if (option.value != null) {
                if (equals < 0 && (i + 1 >= words.size() || looksLikeOption(words.get(i + 1)))) {
                    throw usage(option.name + " needs a value (" + option.value + ")", mode);
                }
                value = equals >= 0 ? word.substring(equals + 1) : words.get(++i);
            }
            List<String> values = given.get(option.name);
            if (values != null && !option.repeatable) {
                throw usage(option.name + " is given twice", mode);
            }
            if (values == null) {
                values = new ArrayList<String>();
                given.put(option.name, values);
            }
            values.add(value);
            if (option.place == Place.ALONE) {
                alone = option;
            }
        }
        if (alone != null) {
            if (given.size() > 1) {
                throw usage(alone.name + " goes alone", mode);
            }
            return new PackerOptions(mode, action(alone), given);
        }
        if (given.isEmpty()) {
            throw usage("nothing to do", mode);
        }
        checkSources(given, mode);
        for (Option option : OptionTable.of(mode)) {
            if (option.against != null && given.containsKey(option.name) && given.containsKey(option.against)) {
                throw usage(option.name + " and " + option.against + " cannot be given together", mode);
            }
        }
        List<String> missing = new ArrayList<String>();
        for (Option option : OptionTable.of(mode)) {
            if (option.place == Place.REQUIRED && !given.containsKey(option.name)) {
                missing.add(option.name);
            }
        }
        if (!missing.isEmpty()) {
            throw usage(join(missing, " and ") + (missing.size() == 1 ? " is" : " are") + " required", mode);
        }
        return new PackerOptions(mode, Action.PACK, given);
    }

    /** One source, with the options that complete it, and options of a source only with it. */
    private static void checkSources(Map<String, List<String>> given, Mode mode) throws PackFailure {
        List<Option> sources = OptionTable.sources(mode);
        int chosen = 0;
        List<String> choices = new ArrayList<String>();
        for (Option source : sources) {
            choices.add(source.with == null ? source.name : source.name + " with " + source.with);
            chosen += given.containsKey(source.name) || source.with != null && given.containsKey(source.with) ? 1 : 0;
        }
        if (chosen != 1 && sources.size() == 1) {
            throw usage(choices.get(0) + " is required", mode);
        }
        if (chosen != 1) {
            throw usage("give one of " + join(choices, ", ").replaceFirst(", ([^,]*)$", " or $1"), mode);
        }
        for (Option option : OptionTable.of(mode)) {
            if (option.with != null && given.containsKey(option.name) && !given.containsKey(option.with)) {
                throw usage(option.name + " goes with " + option.with, mode);
            }
        }
    }

    /**
     * Whether the word after an option that needs a value is another option
     * rather than that value: "--jar --key-file k" lacks the jar. A number
     * below zero is a value, which its option judges; any other value that
     * starts with - is given as --option=VALUE.
     */
    private static boolean looksLikeOption(String word) {
        return word.length() > 1 && word.charAt(0) == '-' && !Character.isDigit(word.charAt(1));
    }

    private static Action action(Option alone) {
        switch (alone.name) {
            case "--help":
                return Action.HELP;
            case "--version":
                return Action.VERSION;
            case "--archive-name":
                return Action.ARCHIVE_NAME;
            case "--runtime-options":
                return Action.RUNTIME_OPTIONS;
            default:
                return Action.NEW_KEY_FILE;
        }
    }

    private static String one(Map<String, List<String>> given, String name) {
        return given.get(name).get(0);
    }

    private static Path path(Map<String, List<String>> given, String name, Mode mode) throws PackFailure {
        return given.containsKey(name) ? Paths.get(names(given, name, mode).get(0)) : null;
    }

    /** The values of an option that names files or folders, none of them empty. */
    private static List<String> names(Map<String, List<String>> given, String name, Mode mode) throws PackFailure {
        List<String> names = given.getOrDefault(name, Collections.<String>emptyList());
        if (names.contains("")) {
            throw usage(name + " needs a value (" + OptionTable.find(mode, name).value + ")", mode);
        }
        return Collections.unmodifiableList(new ArrayList<String>(names));
    }

    private static byte[] digest(String text, String option, int size, Mode mode) throws PackFailure {
        if (text.length() != 2 * size) {
            throw usage(option + " needs " + 2 * size + " hex digits", mode);
        }
        return hex(text, option, mode);
    }

    private static int iterations(String text, Mode mode) throws PackFailure {
        String range = "--iterations needs a whole number from " + KeyMaterial.MIN_ITERATIONS + " to "
                + KeyMaterial.MAX_ITERATIONS;
        if (text.isEmpty() || text.length() > 9) {
            throw usage(range, mode);
        }
        int value = 0;
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c < '0' || c > '9') {
                throw usage(range, mode);
            }
            value = value * 10 + (c - '0');
        }
        if (value < KeyMaterial.MIN_ITERATIONS || value > KeyMaterial.MAX_ITERATIONS) {
            throw usage(range, mode);
        }
        return value;
    }

    private static byte[] seed(String text, Mode mode) throws PackFailure {
        if (text.isEmpty() || text.length() % 2 != 0) {
            throw usage("--seed needs a non-empty, even number of hex digits", mode);
        }
        return hex(text, "--seed", mode);
    }

    private static byte[] hex(String text, String option, Mode mode) throws PackFailure {
        byte[] bytes = new byte[text.length() / 2];
        for (int i = 0; i < bytes.length; i++) {
            int high = hexDigit(text.charAt(2 * i));
            int low = hexDigit(text.charAt(2 * i + 1));
            if (high < 0 || low < 0) {
                throw usage(option + " needs hex digits only", mode);
            }
            bytes[i] = (byte) (high << 4 | low);
        }
        return bytes;
    }

    /** The value of an ASCII hex digit, else -1: Character.digit alone also takes the digits of other scripts. */
    private static int hexDigit(char c) {
        return c < 0x80 ? Character.digit(c, 16) : -1;
    }

    private static String join(List<String> words, String separator) {
        StringBuilder text = new StringBuilder();
        for (String word : words) {
            text.append(text.length() == 0 ? "" : separator).append(word);
        }
        return text.toString();
    }

    private static PackFailure usage(String problem, Mode mode) {
        return new PackFailure(PackFailure.USAGE, problem + " (java -jar " + mode.jar + " --help lists the options)");
    }
}
