package vrelrt.packer.options;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.options.OptionTable.Mode;

/**
 * Command lines a packer refuses, each with its one line and the usage exit
 * code: unknown options, missing values, options given twice, options that
 * go alone given with another, no source or two, an option without the
 * source it belongs to, and values the options do not take.
 */
class PackerOptionRefusalsTest {
    private static final Mode ARCHIVE = Mode.ARCHIVE;
    private static final Mode SHIPMENT = Mode.SHIPMENT;
    private static final String JAR = "--jar a.jar --key-file k --out o";
    private static final String RANGE = "--iterations needs a whole number from 1000 to 10000000";

    private static Arguments refused(String name, Mode mode, String args, String problem) {
        return arguments(name, mode, args.isEmpty() ? new String[0] : args.split(" "), problem);
    }

    static Stream<Arguments> lines() {
        return Stream.of(
                refused("an unknown option", ARCHIVE, "--jar a.jar --loud", "unknown option --loud"),
                refused("a word that is no option", ARCHIVE, "a.jar", "unknown option a.jar"),
                refused("packer.jar has no --icon", ARCHIVE, JAR + " --icon i.png", "unknown option --icon"),
                refused("packer.jar has no --archive", ARCHIVE, "--archive a.vrel", "unknown option --archive"),
                refused("packer.jar has no --archive-name", ARCHIVE, "--archive-name",
                        "unknown option --archive-name"),
                refused("-h is --help's alone", ARCHIVE, "-help", "unknown option -help"),
                refused("nothing", ARCHIVE, "", "nothing to do"),

                refused("--jar twice", ARCHIVE, JAR + " --jar b.jar", "--jar is given twice"),
                refused("--key-file twice", SHIPMENT, JAR + " --key-file k2", "--key-file is given twice"),
                refused("--out twice", ARCHIVE, JAR + " --out p", "--out is given twice"),
                refused("--seed twice", ARCHIVE, JAR + " --seed 00 --seed 01", "--seed is given twice"),
                refused("--iterations twice", SHIPMENT, JAR + " --iterations 1000 --iterations 2000",
                        "--iterations is given twice"),
                refused("--icon twice", SHIPMENT, JAR + " --icon a.png --icon b.png", "--icon is given twice"),
                refused("--help twice", ARCHIVE, "--help --help", "--help is given twice"),
                refused("--help and -h", SHIPMENT, "-h --help", "--help is given twice"),

                refused("packer.jar: no source", ARCHIVE, "--key-file k --out o", "--jar is required"),
                refused("vrel-pack.jar: no source", SHIPMENT, "--key-file k --out o",
                        "give one of --jar, --archive or --md5 with --sha1"),
                refused("two sources", SHIPMENT, JAR + " --archive a.vrel",
                        "give one of --jar, --archive or --md5 with --sha1"),
                refused("--md5 without --sha1", SHIPMENT, "--md5 " + hex(16) + " --key-file k --out o",
                        "--md5 goes with --sha1"),
                refused("--sha1 without --md5", SHIPMENT, "--sha1 " + hex(20) + " --key-file k --out o",
                        "--sha1 goes with --md5"),
                refused("--plain without --jar", SHIPMENT, "--archive a.vrel --key-file k --out o --plain b.jar",
                        "--plain goes with --jar"),
                refused("--admit-code without --jar", SHIPMENT, "--archive a.vrel --key-file k --out o --admit-code f",
                        "--admit-code goes with --jar"),
                refused("--seed without --jar", SHIPMENT, "--archive a.vrel --key-file k --out o --seed 00",
                        "--seed goes with --jar"),
                refused("--iterations without --jar", SHIPMENT,
                        "--md5 " + hex(16) + " --sha1 " + hex(20) + " --key-file k --out o --iterations 1000",
                        "--iterations goes with --jar"),
                refused("no key file", ARCHIVE, "--jar a.jar --out o", "--key-file is required"),
                refused("no output", SHIPMENT, "--jar a.jar --key-file k", "--out is required"),
                refused("neither", ARCHIVE, "--jar a.jar", "--key-file and --out are required"),

                refused("an --md5 too short", SHIPMENT, "--md5 " + hex(15) + " --sha1 " + hex(20)
                        + " --key-file k --out o", "--md5 needs 32 hex digits"),
                refused("an --sha1 too long", SHIPMENT, "--md5 " + hex(16) + " --sha1 " + hex(21)
                        + " --key-file k --out o", "--sha1 needs 40 hex digits"),
                refused("an --md5 not hex", SHIPMENT, "--md5 " + hex(15) + "zz --sha1 " + hex(20)
                        + " --key-file k --out o", "--md5 needs hex digits only"),
                refused("an --md5 of digits beyond ASCII", SHIPMENT, "--md5 " + hex(15) + "\u0661\u0662 --sha1 "
                        + hex(20) + " --key-file k --out o", "--md5 needs hex digits only"),
                refused("a --seed of an odd length", ARCHIVE, JAR + " --seed abc",
                        "--seed needs a non-empty, even number of hex digits"),
                refused("a --seed not hex", ARCHIVE, JAR + " --seed 0g", "--seed needs hex digits only"),
                refused("a --seed of digits beyond ASCII", ARCHIVE, JAR + " --seed \uff10\uff11",
                        "--seed needs hex digits only"),
                refused("iterations below the least", ARCHIVE, JAR + " --iterations 999", RANGE),
                refused("iterations past the most", ARCHIVE, JAR + " --iterations 10000001", RANGE),
                refused("iterations of ten digits", ARCHIVE, JAR + " --iterations 1000000000", RANGE),
                refused("iterations far past an int", ARCHIVE, JAR + " --iterations 99999999999", RANGE),
                refused("iterations signed", SHIPMENT, JAR + " --iterations +1000", RANGE),
                refused("iterations as words", SHIPMENT, JAR + " --iterations many", RANGE));
    }

    private static String hex(int bytes) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < bytes; i++) {
            out.append("a0");
        }
        return out.toString();
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("lines")
    void refused(String name, Mode mode, String[] args, String problem) {
        PackFailure refused = assertThrows(PackFailure.class, () -> PackerOptions.parse(args, mode), name);
        assertEquals(problem + " (java -jar " + mode.jar + " --help lists the options)", refused.getMessage(), name);
        assertEquals(PackFailure.USAGE, refused.exitCode, name);
    }

    /** (mode, option, what its value is called) for every option that takes one. */
    static Stream<Arguments> values() {
        return Stream.of(
                arguments(ARCHIVE, "--jar", "APP.jar"), arguments(ARCHIVE, "--plain", "JAR"),
                arguments(ARCHIVE, "--admit-code", "FOLDER"), arguments(ARCHIVE, "--key-file", "FILE"),
                arguments(ARCHIVE, "--out", "ARCHIVE"), arguments(ARCHIVE, "--seed", "HEX"),
                arguments(ARCHIVE, "--iterations", "N"), arguments(ARCHIVE, "--new-key-file", "FILE"),
                arguments(SHIPMENT, "--jar", "APP.jar"), arguments(SHIPMENT, "--archive", "FILE"),
                arguments(SHIPMENT, "--md5", "HEX"), arguments(SHIPMENT, "--sha1", "HEX"),
                arguments(SHIPMENT, "--out", "DIR"), arguments(SHIPMENT, "--icon", "FILE.png"),
                arguments(SHIPMENT, "--new-key-file", "FILE"));
    }

    @ParameterizedTest(name = "{0}: {1} last, without its value")
    @MethodSource("values")
    void aValueMissing(Mode mode, String option, String value) {
        PackFailure refused = assertThrows(PackFailure.class,
                () -> PackerOptions.parse(new String[] {"--key-file", "k", option}, mode), option);
        assertEquals(option + " needs a value (" + value + ") (java -jar " + mode.jar + " --help lists the options)",
                refused.getMessage(), option);
    }

    /**
     * Each option that goes alone, given with each other option of its
     * jar (with a value where it takes one), either way round.
     */
    static Stream<Arguments> aloneWithAnother() {
        List<Arguments> cases = new ArrayList<Arguments>();
        for (Mode mode : Mode.values()) {
            for (OptionTable.Option alone : OptionTable.of(mode)) {
                if (alone.place != OptionTable.Place.ALONE) {
                    continue;
                }
                for (OptionTable.Option other : OptionTable.of(mode)) {
                    if (other == alone) {
                        continue;
                    }
                    List<String> one = words(alone);
                    List<String> two = words(other);
                    cases.add(arguments(mode, alone.name, concat(one, two), other.place == OptionTable.Place.ALONE
                            ? other.name : alone.name));
                    cases.add(arguments(mode, alone.name, concat(two, one), alone.name));
                }
            }
        }
        return cases.stream();
    }

    private static List<String> words(OptionTable.Option option) {
        return option.value == null ? Arrays.asList(option.name) : Arrays.asList(option.name, "x");
    }

    private static String[] concat(List<String> first, List<String> second) {
        List<String> all = new ArrayList<String>(first);
        all.addAll(second);
        return all.toArray(new String[0]);
    }

    @ParameterizedTest(name = "{0}: {2}")
    @MethodSource("aloneWithAnother")
    void anOptionThatGoesAloneWithAnother(Mode mode, String alone, String[] args, String named) {
        PackFailure refused = assertThrows(PackFailure.class, () -> PackerOptions.parse(args, mode),
                Arrays.toString(args));
        assertEquals(named + " goes alone (java -jar " + mode.jar + " --help lists the options)",
                refused.getMessage(), Arrays.toString(args));
    }
}
