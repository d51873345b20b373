package vrelrt.packer.options;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.nio.file.Paths;
import java.util.Arrays;
import java.util.Collections;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import vrelrt.loader.key.KeyMaterial;
import vrelrt.packer.options.OptionTable.Mode;
import vrelrt.packer.options.PackerOptions.Action;

/** Command lines both packers take, and what each gives. */
class PackerOptionsTest {
    private static final Mode ARCHIVE = Mode.ARCHIVE;
    private static final Mode SHIPMENT = Mode.SHIPMENT;

    private static String[] line(String text) {
        return text.split(" ");
    }

    static Stream<Arguments> actions() {
        return Stream.of(
                arguments("--help", ARCHIVE, "--help", Action.HELP),
                arguments("-h", SHIPMENT, "-h", Action.HELP),
                arguments("--version", ARCHIVE, "--version", Action.VERSION),
                arguments("--archive-name", SHIPMENT, "--archive-name", Action.ARCHIVE_NAME),
                arguments("--new-key-file", ARCHIVE, "--new-key-file new.key", Action.NEW_KEY_FILE),
                arguments("packing an archive", ARCHIVE, "--jar app.jar --key-file k --out app.vrel", Action.PACK),
                arguments("packing a shipment", SHIPMENT, "--out ship --key-file k --jar app.jar", Action.PACK));
    }

    @ParameterizedTest(name = "{0} ({1})")
    @MethodSource("actions")
    void action(String name, Mode mode, String args, Action action) throws Exception {
        assertEquals(action, PackerOptions.parse(line(args), mode).action, name);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("modes")
    void anApplication(String name, Mode mode) throws Exception {
        PackerOptions options = PackerOptions.parse(line("--jar app.jar --key-file vendor.key --out out"
                + " --plain lib/a.jar --admit-code plugins --plain lib/b.jar --admit-code conf/ --seed 00fF"
                + " --iterations 1000"), mode);
        assertEquals(Paths.get("app.jar"), options.applicationJar, name);
        assertEquals(Paths.get("vendor.key"), options.keyFile, name);
        assertEquals(Paths.get("out"), options.out, name);
        assertEquals(Arrays.asList("lib/a.jar", "lib/b.jar"), options.plainJars,
                name + ": --plain, repeated, in order, as given");
        assertEquals(Arrays.asList("plugins", "conf/"), options.codeFolders, name + ": --admit-code, as given");
        assertArrayEquals(new byte[] {0x00, (byte) 0xff}, options.seed, name);
        assertEquals(1000, options.iterations, name);
        assertNull(options.archive, name);
        assertNull(options.md5, name);
        assertNull(options.icon, name);
    }

    static Stream<Arguments> modes() {
        return Stream.of(arguments("packer.jar", ARCHIVE), arguments("vrel-pack.jar", SHIPMENT));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("modes")
    void defaults(String name, Mode mode) throws Exception {
        PackerOptions options = PackerOptions.parse(line("--jar app.jar --key-file k --out o"), mode);
        assertEquals(0, options.iterations, name + ": without --iterations, the count the password calls for");
        assertNull(options.seed, name);
        assertEquals(Collections.emptyList(), options.plainJars, name);
        assertEquals(Collections.emptyList(), options.codeFolders, name);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("modes")
    void theMostIterations(String name, Mode mode) throws Exception {
        PackerOptions options = PackerOptions.parse(line("--jar a.jar --key-file k --out o --iterations "
                + KeyMaterial.MAX_ITERATIONS), mode);
        assertEquals(KeyMaterial.MAX_ITERATIONS, options.iterations, name);
    }

    static Stream<Arguments> shipmentSources() {
        byte[] md5 = new byte[16];
        Arrays.fill(md5, (byte) 0xab);
        byte[] sha1 = new byte[20];
        Arrays.fill(sha1, (byte) 0x01);
        return Stream.of(
                arguments("an archive packed before", "--archive app.vrel --key-file k --out ship --icon icon.png",
                        "app.vrel", null, null),
                arguments("the digests of an archive made elsewhere", "--md5 " + repeat("AB", 16) + " --sha1 "
                        + repeat("01", 20) + " --key-file k --out ship --icon icon.png", null, md5, sha1));
    }

    private static String repeat(String text, int times) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < times; i++) {
            out.append(text);
        }
        return out.toString();
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("shipmentSources")
    void aShipmentOfAnotherSource(String name, String args, String archive, byte[] md5, byte[] sha1)
            throws Exception {
        PackerOptions options = PackerOptions.parse(line(args), SHIPMENT);
        assertNull(options.applicationJar, name);
        assertEquals(archive == null ? null : Paths.get(archive), options.archive, name);
        assertArrayEquals(md5, options.md5, name);
        assertArrayEquals(sha1, options.sha1, name);
        assertEquals(Paths.get("icon.png"), options.icon, name);
    }
}
