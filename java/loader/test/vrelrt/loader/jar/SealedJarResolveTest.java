package vrelrt.loader.jar;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import vrelrt.loader.format.ArchiveIndex;

/**
 * A sealed jar finds an entry as JarFile does: the name, else the
 * directory of that name with a slash; in a multi-release jar, when asked
 * as the class loader asks (or a #runtime URL), first under the highest
 * version the runtime honours, never for a name in META-INF.
 */
class SealedJarResolveTest {
    private static final String[] NAMES = {"META-INF/MANIFEST.MF", "META-INF/x.txt", "META-INF/versions/9/META-INF/x.txt",
        "a/", "a/B.class", "a/c.txt", "d/", "META-INF/versions/9/a/B.class", "META-INF/versions/11/a/B.class",
        "META-INF/versions/11/only11.txt", "META-INF/versions/26/a/c.txt"};

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', nullValues = "none", value = {
        "a class on 17, versioned             | true  | 17 | true  | a/B.class      | META-INF/versions/11/a/B.class",
        "a class on 9, versioned              | true  | 9  | true  | a/B.class      | META-INF/versions/9/a/B.class",
        "a class on 8, versioned              | true  | 8  | true  | a/B.class      | a/B.class",
        "a class on 17, as named              | true  | 17 | false | a/B.class      | a/B.class",
        "a version above the runtime's        | true  | 25 | true  | a/c.txt        | a/c.txt",
        "a name only a version holds          | true  | 17 | true  | only11.txt     | META-INF/versions/11/only11.txt",
        "a name only a later version holds    | true  | 10 | true  | only11.txt     | none",
        "META-INF is never versioned          | true  | 17 | true  | META-INF/x.txt | META-INF/x.txt",
        "a directory without its slash        | true  | 17 | true  | a              | a/",
        "a directory with its slash           | true  | 17 | false | d/             | d/",
        "a directory only, without its slash  | true  | 17 | false | d              | d/",
        "a file's name with a slash           | true  | 17 | true  | a/B.class/     | none",
        "the empty name                       | true  | 17 | true  | ''             | none",
        "a name the jar lacks                 | true  | 17 | true  | nothing.txt    | none",
        "a jar that is not multi-release      | false | 17 | true  | a/B.class      | a/B.class",
    })
    void resolve(String name, boolean multiRelease, int runtime, boolean versioned, String asked, String found)
            throws Exception {
        ArchiveIndex.Entry entry = IndexedJar.sealed(runtime, multiRelease, NAMES).resolve(asked, versioned);
        assertEquals(found, entry == null ? null : entry.name, name);
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', nullValues = "none", value = {
        "the exact name                   | a/B.class | a/B.class",
        "a directory without its slash    | a         | none",
        "a versioned name is not resolved | only11.txt | none",
    })
    void exactly(String name, String asked, String found) throws Exception {
        ArchiveIndex.Entry entry = IndexedJar.sealed(17, true, NAMES).exactly(asked);
        assertEquals(found, entry == null ? null : entry.name, name);
    }
}
