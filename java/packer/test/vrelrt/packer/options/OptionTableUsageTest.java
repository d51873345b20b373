package vrelrt.packer.options;

import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;
import vrelrt.packer.options.OptionTable.Mode;

/** The usage text --help prints fits a terminal of 80 columns and shows every option of its jar. */
class OptionTableUsageTest {
    @ParameterizedTest(name = "{0}")
    @EnumSource(Mode.class)
    void linesFitEightyColumns(Mode mode) {
        for (String line : OptionTable.usage(mode).split("\n", -1)) {
            assertTrue(line.length() <= 80, mode.jar + ": " + line.length() + " characters: " + line);
            assertTrue(!line.endsWith(" "), mode.jar + ": no line ends in a space: " + line);
        }
    }

    @ParameterizedTest(name = "{0}")
    @EnumSource(Mode.class)
    void showsEveryOptionOfItsJar(Mode mode) {
        String usage = OptionTable.usage(mode);
        for (OptionTable.Option option : OptionTable.of(mode)) {
            assertTrue(usage.contains("  " + option.form()), mode.jar + " shows " + option.form());
        }
        for (OptionTable.Option option : OptionTable.OPTIONS) {
            if (!option.modes.contains(mode) && OptionTable.find(mode, option.name) == null) {
                assertTrue(!usage.contains(option.name + " "), mode.jar + " leaves out " + option.name);
            }
        }
    }
}
