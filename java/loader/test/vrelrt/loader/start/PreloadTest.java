package vrelrt.loader.start;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.Arrays;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Each class the preload readies by name is one that exists: a name left
 * behind by a rename fails nothing at a start, it only costs the time the
 * preload was to save.
 */
class PreloadTest {
    static Stream<String> afterVerdict() {
        return Arrays.stream(Preload.AFTER_VERDICT);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("afterVerdict")
    void namesAClass(String name) throws Exception {
        assertEquals(name, Class.forName(name, false, Preload.class.getClassLoader()).getName(), name);
    }
}
