package vrelrt.loader.key;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import vrelrt.loader.key.KeyLines.Ending;

/**
 * The four lines of the launcher's key block (CR LF, nothing after the
 * fourth) and of a vendor's key file (LF or CR LF), taken apart without
 * repair: the block's cases are those the packer suite sends a packed
 * archive, the file's those it packs with.
 */
class KeyLinesTest {
    private static final String OK = null;

    private static Arguments taken(String name, Ending ending, String input, String... lines) {
        return arguments(name, ending, input, Arrays.asList(lines), OK);
    }

    private static Arguments refused(String name, Ending ending, String input, String refusal) {
        return arguments(name, ending, input, null, refusal);
    }

    static Stream<Arguments> cases() {
        Ending block = Ending.CR_LF;
        Ending file = Ending.LF_OR_CR_LF;
        return Stream.of(
                taken("block: four lines", block, "a\r\nb\r\nc\r\nd\r\n", "a", "b", "c", "d"),
                taken("block: empty lines are lines", block, "\r\n\r\n\r\n\r\n", "", "", "", ""),
                taken("block: a line beyond ASCII", block, "a\r\nb\r\nc\r\np\u00e4ss w\u00f6rd\r\n", "a", "b", "c",
                        "p\u00e4ss w\u00f6rd"),
                refused("block: empty input", block, "", "has 0 lines, expected 4"),
                refused("block: three lines", block, "a\r\nb\r\nc\r\n", "has 3 lines, expected 4"),
                refused("block: no final ending", block, "a\r\nb\r\nc\r\nd", "line 4 is not ended by CR LF"),
                refused("block: a final LF only", block, "a\r\nb\r\nc\r\nd\n", "line 4 is not ended by CR LF"),
                refused("block: a final CR only", block, "a\r\nb\r\nc\r\nd\r", "line 4 is not ended by CR LF"),
                refused("block: LF endings", block, "a\nb\nc\nd\n", "line 1 is not ended by CR LF"),
                refused("block: a bare LF inside a line", block, "a\r\nb\nx\r\nc\r\nd\r\n",
                        "line 2 is not ended by CR LF"),
                refused("block: a lone CR inside a line", block, "a\r\nb\rx\r\nc\r\nd\r\n",
                        "line 2 is not ended by CR LF"),
                refused("block: CR CR LF", block, "a\r\r\nb\r\nc\r\nd\r\n", "line 1 is not ended by CR LF"),
                refused("block: a fifth line", block, "a\r\nb\r\nc\r\nd\r\ne\r\n", "unexpected input after line 4"),
                refused("block: an empty fifth line", block, "a\r\nb\r\nc\r\nd\r\n\r\n",
                        "unexpected input after line 4"),
                refused("block: a byte after the fourth line", block, "a\r\nb\r\nc\r\nd\r\nx",
                        "unexpected input after line 4"),

                taken("file: LF endings", file, "a\nb\nc\nd\n", "a", "b", "c", "d"),
                taken("file: CR LF endings", file, "a\r\nb\r\nc\r\nd\r\n", "a", "b", "c", "d"),
                taken("file: both endings mixed", file, "a\r\nb\nc\r\nd\n", "a", "b", "c", "d"),
                taken("file: empty lines are lines", file, "\n\r\n\n\n", "", "", "", ""),
                refused("file: empty input", file, "", "has 0 lines, expected 4"),
                refused("file: three lines", file, "a\nb\nc\n", "has 3 lines, expected 4"),
                refused("file: no final ending", file, "a\nb\nc\nd", "line 4 is not ended by a line feed"),
                refused("file: a final CR only", file, "a\nb\nc\nd\r", "line 4 is not ended by a line feed"),
                refused("file: CR endings", file, "a\rb\rc\rd\r", "line 1 is not ended by a line feed"),
                refused("file: a lone CR inside a line", file, "a\nb\rx\nc\nd\n", "line 2 holds a carriage return"),
                refused("file: CR CR LF", file, "a\nb\nc\r\r\nd\n", "line 3 holds a carriage return"),
                refused("file: a fifth line", file, "a\nb\nc\nd\ne\n", "has 5 lines, expected 4"),
                refused("file: an empty fifth line", file, "a\nb\nc\nd\n\n", "has 5 lines, expected 4"),
                refused("file: a fifth line without its ending", file, "a\nb\nc\nd\ne",
                        "line 5 is not ended by a line feed"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void split(String name, Ending ending, String input, List<String> lines, String refusal) throws Exception {
        byte[] data = input.getBytes(StandardCharsets.UTF_8);
        if (refusal != null) {
            KeyRule.InvalidField refused = assertThrows(KeyRule.InvalidField.class, () -> KeyLines.split(data, ending),
                    name);
            assertEquals(refusal, refused.getMessage(), name);
            return;
        }
        List<String> got = new ArrayList<String>();
        for (byte[] line : KeyLines.split(data, ending)) {
            got.add(new String(line, StandardCharsets.UTF_8));
        }
        assertEquals(lines, got, name);
    }
}
