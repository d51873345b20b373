package vrelrt.loader.jar;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Which of a multi-release jar's version folders a runtime honours, as
 * JarFile does: 8 (its base version) up to the runtime's feature release,
 * highest first, none on 8; a folder named by other than digits, or by more
 * than nine, never.
 */
class VersionsTest {
    private static final String[] NAMES = {"a.class", "META-INF/versions/7/a.class", "META-INF/versions/8/a.class",
        "META-INF/versions/9/a.class", "META-INF/versions/10/a.class", "META-INF/versions/11/a.class",
        "META-INF/versions/17/a.class", "META-INF/versions/21/a.class", "META-INF/versions/25/a.class",
        "META-INF/versions/26/a.class", "META-INF/versions/1000000000/a.class", "META-INF/versions/99999999/a.class",
        "META-INF/versions/9a/b.class", "META-INF/versions/+9/b.class", "META-INF/versions//b.class",
        "META-INF/versions/12"};

    static Stream<Arguments> runtimes() {
        return Stream.of(
                arguments("8 honours none", 8, true, new int[] {}),
                arguments("9", 9, true, new int[] {9, 8}),
                arguments("11", 11, true, new int[] {11, 10, 9, 8}),
                arguments("17", 17, true, new int[] {17, 11, 10, 9, 8}),
                arguments("25", 25, true, new int[] {25, 21, 17, 11, 10, 9, 8}),
                arguments("a release beyond all: nine digits at most", Integer.MAX_VALUE, true,
                        new int[] {99999999, 26, 25, 21, 17, 11, 10, 9, 8}),
                arguments("a jar that is not multi-release, on 25", 25, false, new int[] {}));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("runtimes")
    void honoured(String name, int runtime, boolean multiRelease, int[] honoured) throws Exception {
        Versions versions = Versions.of(multiRelease, IndexedJar.element(multiRelease, NAMES).entries, runtime);
        assertArrayEquals(honoured, versions.honoured, name);
        assertEquals(multiRelease, versions.multiRelease, name);
        assertEquals(runtime, versions.runtimeFeature, name);
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', nullValues = "none", value = {
        "a name outside the versions           | a/b.class                           | 25         | a/b.class",
        "the manifest                          | META-INF/MANIFEST.MF                | 25         | META-INF/MANIFEST.MF",
        "a version the runtime has             | META-INF/versions/9/a/b.class       | 25         | a/b.class",
        "the base version                      | META-INF/versions/8/a/b.class       | 8          | a/b.class",
        "the highest version itself            | META-INF/versions/25/a.class        | 25         | a.class",
        "a version above the highest           | META-INF/versions/26/a.class        | 25         | none",
        "a versioned directory                 | META-INF/versions/9/a/              | 25         | a/",
        "a versioned META-INF entry            | META-INF/versions/9/META-INF/x.txt  | 25         | META-INF/x.txt",
        "only the version's folder             | META-INF/versions/9/                | 25         | none",
        "the version's folder without a slash  | META-INF/versions/9                 | 25         | none",
        "ten digits                            | META-INF/versions/1000000000/a.class | 2147483647 | none",
        "a letter among the digits             | META-INF/versions/9a/a.class        | 25         | none",
        "a sign                                | META-INF/versions/+9/a.class        | 25         | none",
        "no digits                             | META-INF/versions//a.class          | 25         | none",
        "the versions folder alone             | META-INF/versions/                  | 25         | none",
    })
    void baseName(String name, String entry, int highest, String base) {
        assertEquals(base, Versions.baseName(entry, highest), name);
    }
}
