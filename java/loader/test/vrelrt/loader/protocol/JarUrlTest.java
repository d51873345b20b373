package vrelrt.loader.protocol;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.net.JarURLConnection;
import java.net.URL;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The jar: URL's text, taken apart as the runtime's JarURLConnection takes
 * it (the runtime's own handler parses each URL here, and its connection,
 * made without opening anything, is asked the same questions).
 */
class JarUrlTest {
    /** (case, the jar's URL, an entry name: empty for the jar itself, the jar and the entry read back) */
    static Stream<Arguments> entries() {
        String lib = "file:/app/lib.jar";
        return Stream.of(
                arguments("a class", lib, "a/B.class", lib, "a/B.class"),
                arguments("a space and a hash", lib, "res/my file#1.txt", lib, "res/my file#1.txt"),
                arguments("a name beyond ASCII", lib, "d\u00e9j\u00e0/vu.txt", lib, "d\u00e9j\u00e0/vu.txt"),
                arguments("a directory", lib, "META-INF/", lib, "META-INF/"),
                arguments("the jar itself", lib, "", lib, null),
                arguments("a jar whose path is escaped", "file:/my%20app/lib.jar", "a.txt", "file:/my%20app/lib.jar",
                        "a.txt"),
                arguments("the first separator ends the jar", "file:/odd!/lib.jar", "a.txt", "file:/odd",
                        "lib.jar!/a.txt"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("entries")
    void takesApartTheTextItWrites(String name, String jar, String entry, String jarRead, String entryRead)
            throws Exception {
        URL url = new URL(JarUrl.text(jar, entry));
        JarURLConnection runtime = (JarURLConnection) url.openConnection();
        assertEquals(jarRead, runtime.getJarFileURL().toString(), name + ": the jar, as the runtime takes it");
        assertEquals(entryRead, runtime.getEntryName(), name + ": the entry, as the runtime takes it");

        JarUrl parts = JarUrl.of(url);
        assertNotNull(parts, name);
        assertEquals(jarRead, parts.jar, name + ": the jar");
        assertEquals(entryRead, parts.entryName(), name + ": the entry");
        assertTrue(parts.isTextOf(url), name + ": the URL is the text it was made of");
        assertFalse(parts.isTextOf(new URL(url, "other.txt")), name + ": another URL made from it is not");
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "#runtime asks for this runtime's version | jar:file:/a.jar!/x.class#runtime | true",
        "no fragment                              | jar:file:/a.jar!/x.class         | false",
        "another fragment                         | jar:file:/a.jar!/x.class#part    | false",
        "the fragment's case matters              | jar:file:/a.jar!/x.class#Runtime | false",
    })
    void runtimeFragment(String name, String text, boolean runtimeVersioned) throws Exception {
        JarUrl parts = JarUrl.of(new URL(text));
        assertNotNull(parts, name);
        assertEquals(runtimeVersioned, parts.runtimeVersioned, name);
        assertEquals("x.class", parts.entryName(), name);
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "no separator         | file:/a.jar",
        "a slash without bang | file:/a.jar/x.class",
        "a bang without slash | file:/a.jar!x.class",
        "nothing at all       | ''",
    })
    void noSeparatorIsNoJarUrl(String name, String file) {
        assertNull(JarUrl.of(file, null), name);
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "a file: URL     | file:/a.jar",
        "an http: URL    | http://127.0.0.1/a.jar!/x",
    })
    void otherProtocolsAreNoJarUrl(String name, String text) throws Exception {
        assertNull(JarUrl.of(new URL(text)), name);
    }

    /** (case, one URL's file and fragment, another's, whether they are equal) */
    static Stream<Arguments> pairs() {
        return Stream.of(
                arguments("the same text", "file:/a.jar!/x", null, "file:/a.jar!/x", null, true),
                arguments("another entry", "file:/a.jar!/x", null, "file:/a.jar!/y", null, false),
                arguments("another jar", "file:/a.jar!/x", null, "file:/b.jar!/x", null, false),
                arguments("one asks for the runtime's version", "file:/a.jar!/x", "runtime", "file:/a.jar!/x", null,
                        false),
                arguments("a fragment that asks for nothing", "file:/a.jar!/x", "part", "file:/a.jar!/x", null, true),
                arguments("the same name escaped otherwise", "file:/a.jar!/A", null, "file:/a.jar!/%41", null, false),
                arguments("the jar itself", "file:/a.jar!/", null, "file:/a.jar!/", null, true));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("pairs")
    void equalWhenTheyNameTheSameEntryTheSameWay(String name, String file, String ref, String otherFile,
            String otherRef, boolean equal) {
        JarUrl one = JarUrl.of(file, ref);
        JarUrl other = JarUrl.of(otherFile, otherRef);
        if (equal) {
            assertEquals(one, other, name);
            assertEquals(one.hashCode(), other.hashCode(), name + ": hash codes");
        } else {
            assertNotEquals(one, other, name);
        }
        assertEquals(one, one.resolvedTo(null, null), name + ": resolving changes no equality");
        assertNotEquals(one, file, name + ": a string is no URL");
    }
}
