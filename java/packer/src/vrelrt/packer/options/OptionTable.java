package vrelrt.packer.options;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import vrelrt.loader.base.Facts;
import vrelrt.loader.key.KeyMaterial;
import vrelrt.packer.keys.NewKeyFile;

/**
 * Every option of the two packers, one row each: its name, its value, the
 * jars that take it, its place on the command line and its meaning. The
 * parser reads nothing else, and the usage text that --help prints is these
 * rows, so the two cannot tell different stories.
 */
public final class OptionTable {
    /** packer.jar writes an archive; vrel-pack.jar a shipment folder. */
    public enum Mode {
        ARCHIVE("packer.jar"), SHIPMENT("vrel-pack.jar");

        public final String jar;

        Mode(String jar) {
            this.jar = jar;
        }
    }

    /** Where an option stands on a command line. */
    enum Place {
        /** What is packed: exactly one of these, with the options it needs. */
        SOURCE("SOURCE, exactly one of:"),
        REQUIRED("required:"),
        OPTIONAL("OPTION:"),
        /** The whole command line. */
        ALONE("alone:");

        final String heading;

        Place(String heading) {
            this.heading = heading;
        }
    }

    static final class Option {
        final String name;
        /** Another name for the same option; null when none. */
        final String alias;
        /** What follows the name, as the usage text shows it; null for a flag. */
        final String value;
        final List<Mode> modes;
        final Place place;
        /** The option this one is given with: a source it belongs to or completes; null for none. */
        final String with;
        /** The option this one cannot be given with; null for none. */
        final String against;
        final boolean repeatable;
        final String meaning;

        Option(String name, String alias, String value, List<Mode> modes, Place place, String with, String against,
                boolean repeatable, String meaning) {
            this.name = name;
            this.alias = alias;
            this.value = value;
            this.modes = modes;
            this.place = place;
            this.with = with;
            this.against = against;
            this.repeatable = repeatable;
            this.meaning = meaning;
        }

        boolean named(String word) {
            return word.equals(name) || word.equals(alias);
        }

        String form() {
            return (alias == null ? "" : alias + ", ") + name + (value == null ? "" : " " + value);
        }
    }

    private static final List<Mode> BOTH = Collections.unmodifiableList(Arrays.asList(Mode.ARCHIVE, Mode.SHIPMENT));
    private static final List<Mode> ARCHIVE = Collections.singletonList(Mode.ARCHIVE);
    private static final List<Mode> SHIPMENT = Collections.singletonList(Mode.SHIPMENT);

    static final List<Option> OPTIONS = Collections.unmodifiableList(Arrays.asList(
        new Option("--jar", null, "APP.jar", BOTH, Place.SOURCE, null, null, false,
                "pack the application: its main jar (with a Main-Class) and every jar its Class-Path names,"
                + " in the runtime's order, each entry at most 64 MiB"),
        new Option("--plain", null, "JAR", BOTH, Place.SOURCE, "--jar", null, true,
                "with --jar, repeatable: keep this jar of the Class-Path (its path, or as the Class-Path names it)"
                + " a plain file, copied beside the archive at the path its Class-Path entry names"),
        new Option("--admit-code", null, "FOLDER", BOTH, Place.SOURCE, "--jar", null, true,
                "with --jar, repeatable: use the classes and service files of this folder of the Class-Path"
                + " (its path, or as the Class-Path names it); a folder's files are not verified, so by default"
                + " it serves resources only"),
        new Option("--archive", null, "FILE", SHIPMENT, Place.SOURCE, null, null, false,
                "an archive packed before, which the key file must open; it is copied into DIR"),
        new Option("--md5", null, "HEX", SHIPMENT, Place.SOURCE, "--sha1", null, false,
                "with --sha1: the digests of an archive made elsewhere; DIR gets the exe alone"),
        new Option("--sha1", null, "HEX", SHIPMENT, Place.SOURCE, "--md5", null, false,
                "with --md5"),
        new Option("--key-file", null, "FILE", BOTH, Place.REQUIRED, null, null, false,
                "four lines, each ended by LF or CR LF: transformation, key size, IV size, password"
                + " (--new-key-file writes one)"),
        new Option("--out", null, "DIR", SHIPMENT, Place.REQUIRED, null, null, false,
                "the shipment folder, made if missing: launcher.exe and the archive are moved into it together,"
                + " once both are complete; " + Facts.SHIPMENT_LIST + " there lists what the packer wrote, and"
                + " what an earlier run wrote and this one does not is removed"),
        new Option("--out", null, "ARCHIVE", ARCHIVE, Place.REQUIRED, null, null, false,
                "the archive, moved into place once complete"),
        new Option("--icon", null, "FILE.png", SHIPMENT, Place.OPTIONAL, null, null, false,
                "a 256 x 256 PNG as the exe's icon instead of the drawn one"),
        new Option("--runtime", null, "IMAGE", SHIPMENT, Place.OPTIONAL, null, null, false,
                "the folder of a Java runtime image, copied into DIR as jre once checked: the system it is for,"
                + " the modules the loader and the application need, the runtime options it carries"),
        new Option("--seed", null, "HEX", BOTH, Place.OPTIONAL, "--jar", null, false,
                "with --jar: a reproducible archive, its salt made from the seed and the application's bytes"),
        new Option("--iterations", null, "N", BOTH, Place.OPTIONAL, "--jar", null, false,
                "with --jar: the key derivation's PBKDF2 count, " + KeyMaterial.MIN_ITERATIONS + " to "
                + KeyMaterial.MAX_ITERATIONS + " (default: 1 for a password --new-key-file wrote, else "
                + KeyMaterial.DEFAULT_ITERATIONS + ")"),
        new Option("--summary", null, "FILE", BOTH, Place.OPTIONAL, null, null, false,
                "also write FILE, in JSON: each file written with its size, MD5, SHA-1 and SHA-256, what it"
                + " replaced or removed, the warnings and the packer's version"),
        new Option("--dry-run", null, null, BOTH, Place.OPTIONAL, null, "--summary", false,
                "check every input as packing would and say what would be written; write nothing"),
        new Option("--verbose", null, null, BOTH, Place.OPTIONAL, null, null, false,
                "also list each jar and folder of the class path: packed, kept plain, outside or missing"),
        new Option("--quiet", null, null, BOTH, Place.OPTIONAL, null, "--verbose", false,
                "say warnings and errors only"),
        new Option("--new-key-file", null, "FILE", BOTH, Place.ALONE, null, null, false,
                "write a new key file: " + NewKeyFile.SETTINGS + " and a random password; an existing file is"
                + " never overwritten"),
        new Option("--archive-name", null, null, SHIPMENT, Place.ALONE, null, null, false,
                "print the name of the archive the launcher opens"),
        new Option("--runtime-options", null, null, BOTH, Place.ALONE, null, null, false,
                "print the options the private runtime takes as its own, one a line, for jlink --add-options"),
        new Option("--help", "-h", null, BOTH, Place.ALONE, null, null, false, "print this text"),
        new Option("--version", null, null, BOTH, Place.ALONE, null, null, false,
                "print the packer's version, the formats it writes and the compiler that built it")));

    /** How any option takes its value, and where options may come from besides the command line. */
    private static final String SPELLINGS = "An option's value follows it as the next argument or after an = sign"
            + " (--out DIR, --out=DIR); a value that starts with - goes after the = sign. @FILE stands for the"
            + " arguments in FILE, one a line, as the JDK's tools read them: blank lines and lines that start with"
            + " # are left out, and one pair of quotes around a whole line is taken off.";

    private static final int WIDTH = 80;
    private static final int MEANING_AT = 24;

    private OptionTable() {
    }

    static List<Option> of(Mode mode) {
        List<Option> rows = new ArrayList<Option>();
        for (Option option : OPTIONS) {
            if (option.modes.contains(mode)) {
                rows.add(option);
            }
        }
        return rows;
    }

    static Option find(Mode mode, String word) {
        for (Option option : of(mode)) {
            if (option.named(word)) {
                return option;
            }
        }
        return null;
    }

    /**
     * What a command line picks one of: each source that needs no other, and
     * the first of a pair that go together (--md5 with --sha1); --plain,
     * which goes with --jar, is none.
     */
    static List<Option> sources(Mode mode) {
        List<Option> rows = new ArrayList<Option>();
        for (Option option : of(mode)) {
            if (option.place != Place.SOURCE) {
                continue;
            }
            Option partner = option.with == null ? null : find(mode, option.with);
            if (partner == null || option.name.equals(partner.with) && !rows.contains(partner)) {
                rows.add(option);
            }
        }
        return rows;
    }

    /** The usage text: the command lines, then each place's options with their meaning. */
    public static String usage(Mode mode) {
        String command = "java -jar " + mode.jar + " ";
        List<Option> sources = sources(mode);
        List<String> first = new ArrayList<String>();
        first.add(sources.size() == 1 ? sources.get(0).form() : "SOURCE");
        List<String> alone = new ArrayList<String>();
        for (Option option : of(mode)) {
            if (option.place == Place.REQUIRED) {
                first.add(option.form());
            } else if (option.place == Place.ALONE) {
                String form = option.name + (option.value == null ? "" : " " + option.value);
                alone.add(alone.isEmpty() ? form : "| " + form);
            }
        }
        first.add("[OPTION]...");
        StringBuilder text = new StringBuilder();
        commandLine(text, "usage: " + command, first);
        commandLine(text, "       " + command, alone);
        for (Place place : Place.values()) {
            String heading = place == Place.SOURCE && sources.size() == 1 ? "the application:" : place.heading;
            boolean headed = false;
            for (Option option : of(mode)) {
                if (option.place != place) {
                    continue;
                }
                if (!headed) {
                    text.append('\n').append(heading).append('\n');
                    headed = true;
                }
                String against = option.against == null ? "" : "; not with " + option.against;
                row(text, option.form(), option.meaning + against);
            }
        }
        text.append('\n');
        paragraph(text, SPELLINGS);
        return text.toString();
    }

    /** Text wrapped at the usage's width, at the left margin. */
    private static void paragraph(StringBuilder text, String words) {
        StringBuilder line = new StringBuilder();
        for (String word : words.split(" ")) {
            if (line.length() > 0 && line.length() + 1 + word.length() > WIDTH) {
                text.append(line).append('\n');
                line.setLength(0);
            }
            line.append(line.length() == 0 ? "" : " ").append(word);
        }
        text.append(line).append('\n');
    }

    /** A command line of the usage: its head, then its parts, wrapped to the width under the first. */
    private static void commandLine(StringBuilder text, String head, List<String> parts) {
        StringBuilder line = new StringBuilder(head);
        for (String part : parts) {
            if (line.length() > head.length() && line.length() + 1 + part.length() > WIDTH) {
                text.append(line).append('\n');
                line.setLength(0);
                while (line.length() < head.length()) {
                    line.append(' ');
                }
            } else if (line.length() > head.length()) {
                line.append(' ');
            }
            line.append(part);
        }
        text.append(line).append('\n');
    }

    /** One option: its form, then its meaning wrapped in a column of its own. */
    private static void row(StringBuilder text, String form, String meaning) {
        StringBuilder line = new StringBuilder("  ").append(form);
        if (line.length() >= MEANING_AT - 1) {
            text.append(line).append('\n');
            line.setLength(0);
        }
        for (String word : meaning.split(" ")) {
            if (line.length() > MEANING_AT && line.length() + 1 + word.length() > WIDTH) {
                text.append(line).append('\n');
                line.setLength(0);
            }
            while (line.length() < MEANING_AT) {
                line.append(' ');
            }
            if (line.length() > MEANING_AT) {
                line.append(' ');
            }
            line.append(word);
        }
        text.append(line).append('\n');
    }
}
