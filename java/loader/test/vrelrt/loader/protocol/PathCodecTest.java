package vrelrt.loader.protocol;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Entry names in URL paths, held to the runtime's own encoder and decoder
 * (sun.net.www.ParseUtil, which the runtime's jar: URLs go through), read
 * by reflection: the table's paths are checked against them as well, so a
 * row cannot be wrong about the runtime.
 */
class PathCodecTest {
    /** (case, entry name, its path as the runtime writes it, the name decoding gives back: null when none) */
    static Stream<Arguments> names() {
        return Stream.of(
                arguments("letters, digits and slashes as they are", "a/B9/c.class", "a/B9/c.class", "a/B9/c.class"),
                arguments("a space", "my file.txt", "my%20file.txt", "my file.txt"),
                arguments("a percent sign", "100%.txt", "100%25.txt", "100%.txt"),
                arguments("a hash", "x#y", "x%23y", "x#y"),
                arguments("the path's own delimiters", "a;b?c=d", "a%3bb%3fc%3dd", "a;b?c=d"),
                arguments("marks a path holds as they are", "!$&'()*+,-.:@_~", "!$&'()*+,-.:@_~", "!$&'()*+,-.:@_~"),
                arguments("quotes and angle brackets", "\"<>", "%22%3c%3e", "\"<>"),
                arguments("brackets, braces, backslash and DEL", "[]^`{|}\\\u007f", "%5b%5d%5e%60%7b%7c%7d%5c%7f",
                        "[]^`{|}\\\u007f"),
                arguments("control characters", "\u0000\t\u001f", "%00%09%1f", "\u0000\t\u001f"),
                arguments("two-byte UTF-8 on both sides of a slash", "\u00e4/\u00f6", "%c3%a4/%c3%b6", "\u00e4/\u00f6"),
                arguments("the ends of the two- and three-byte ranges", "\u0080\u07ff\u0800\uffff",
                        "%c2%80%df%bf%e0%a0%80%ef%bf%bf", "\u0080\u07ff\u0800\uffff"),
                arguments("a surrogate pair, each half as three bytes", "key\ud83d\udd11", "key%ed%a0%bd%ed%b4%91",
                        null),
                arguments("a lone surrogate", "a\ud800", "a%ed%a0%80", null));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("names")
    void encodesAsTheRuntime(String name, String entry, String path, String decoded) throws Exception {
        assertEquals(path, runtime("encodePath", entry, false), name + ": the runtime's own encoding");
        assertEquals(path, PathCodec.encode(entry), name);
    }

    /** The runtime's decoder refuses what UTF-8 cannot hold, as a surrogate's three bytes. */
    @ParameterizedTest(name = "{0}")
    @MethodSource("names")
    void decodesWhatItEncodes(String name, String entry, String path, String decoded) throws Exception {
        assertEquals(decoded, runtimeDecode(path), name + ": the runtime's own decoding");
        assertEquals(decoded, PathCodec.decode(path), name);
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "upper-case hex          | %C3%A4x%2F | \u00e4x/",
        "three bytes in one run  | %e2%82%ac  | \u20ac",
        "a run, a letter, a run  | %20a%20    | ' a '",
        "no escape at all        | plain      | plain",
    })
    void decodesRunsOfEscapes(String name, String path, String decoded) throws Exception {
        assertEquals(decoded, runtimeDecode(path), name + ": the runtime's own decoding");
        assertEquals(decoded, PathCodec.decode(path), name);
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "a lone percent sign                 | %",
        "one hex digit at the end            | a%2",
        "a percent sign at the end           | a%",
        "letters that are not hex            | %zz",
        "a second digit that is not hex      | %2g",
        "a percent sign where a digit goes   | %%41",
        "a cut two-byte sequence             | %c3",
        "the two halves of one run split     | %c3x%a4",
        "a byte UTF-8 never holds            | %ff",
        "an overlong slash                   | %c0%af",
        "a surrogate's three bytes           | %ed%a0%80",
        "past U+10FFFF                       | %f4%90%80%80",
    })
    void refusesWhatIsNoUtf8Path(String name, String path) throws Exception {
        assertNull(runtimeDecode(path), name + ": the runtime refuses it too");
        assertNull(PathCodec.decode(path), name);
    }

    private static Object runtime(String method, Object... args) throws Exception {
        Class<?>[] types = new Class<?>[args.length];
        for (int i = 0; i < args.length; i++) {
            types[i] = args[i] instanceof Boolean ? boolean.class : args[i].getClass();
        }
        Method found = Class.forName("sun.net.www.ParseUtil").getMethod(method, types);
        try {
            return found.invoke(null, args);
        } catch (InvocationTargetException e) {
            throw e.getCause() instanceof Exception ? (Exception) e.getCause() : e;
        }
    }

    /** The runtime's decoding, or null where it refuses the path. */
    private static String runtimeDecode(String path) throws Exception {
        try {
            return (String) runtime("decode", path);
        } catch (IllegalArgumentException | IndexOutOfBoundsException refused) {
            return null;
        }
    }
}
