package vrelrt.loader.guard;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** An option variable's words, as HotSpot splits JAVA_TOOL_OPTIONS: at white space outside quotes, quotes dropped. */
class RuntimeGuardSplitTest {
    private static Arguments split(String name, String value, String... options) {
        return arguments(name, value, Arrays.asList(options));
    }

    static Stream<Arguments> values() {
        return Stream.of(
                split("two options", "-Xmx1g -Xms1g", "-Xmx1g", "-Xms1g"),
                split("white space around and between", "  -Xmx1g   -Xms1g  ", "-Xmx1g", "-Xms1g"),
                split("tabs, newlines, CR, form feed and vertical tab", "a\tb\nc\rd\fe\u000Bf", "a", "b", "c", "d", "e",
                        "f"),
                split("a single-quoted space", "'-Dname=a b'", "-Dname=a b"),
                split("a double-quoted space", "\"-Dname=a b\"", "-Dname=a b"),
                split("quotes inside a word", "-Da='b c'd -Xss1m", "-Da=b cd", "-Xss1m"),
                split("the other quote inside quotes", "\"it's\" '\"'", "it's", "\""),
                split("a quoted tab and newline", "'a\tb\nc'", "a\tb\nc"),
                split("empty quotes are an empty option", "'' -Xmx1g", "", "-Xmx1g"),
                split("an unmatched quote runs to the end", "-Xmx1g '-Da b", "-Xmx1g", "-Da b"),
                split("nothing", ""),
                split("white space only", " \t\n "),
                split("a no-break space is no white space", "a\u00a0b", "a\u00a0b"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("values")
    void split(String name, String value, List<String> options) {
        assertEquals(options, RuntimeGuard.split(value), name);
    }
}
