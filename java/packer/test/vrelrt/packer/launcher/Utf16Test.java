package vrelrt.packer.launcher;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import vrelrt.packer.base.PackFailure;

/** A key field as the launcher's UTF-16LE, and the password's characters as UTF-8. */
class Utf16Test {
    private static byte[] bytes(int... values) {
        byte[] bytes = new byte[values.length];
        for (int i = 0; i < values.length; i++) {
            bytes[i] = (byte) values[i];
        }
        return bytes;
    }

    /** (case, UTF-8, UTF-16LE) */
    static Stream<Arguments> fields() {
        return Stream.of(
                arguments("empty", bytes(), bytes()),
                arguments("ASCII", bytes('1', '2', '8'), bytes('1', 0, '2', 0, '8', 0)),
                arguments("two bytes", bytes(0xc3, 0xa4), bytes(0xe4, 0x00)),
                arguments("three bytes", bytes(0xe2, 0x82, 0xac), bytes(0xac, 0x20)),
                arguments("four bytes: a surrogate pair", bytes(0xf0, 0x9f, 0x94, 0x91), bytes(0x3d, 0xd8, 0x11, 0xdd)),
                arguments("a NUL", bytes('a', 0, 'b'), bytes('a', 0, 0, 0, 'b', 0)));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("fields")
    void littleEndian(String name, byte[] utf8, byte[] utf16) {
        assertArrayEquals(utf16, Utf16.littleEndian(utf8), name);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("fields")
    void utf8OfItsCharacters(String name, byte[] utf8, byte[] utf16) throws Exception {
        char[] text = new char[utf16.length / 2];
        for (int i = 0; i < text.length; i++) {
            text[i] = (char) ((utf16[2 * i] & 0xff) | (utf16[2 * i + 1] & 0xff) << 8);
        }
        assertArrayEquals(utf8, Utf16.utf8(text), name);
    }

    static Stream<Arguments> notUtf8() {
        return Stream.of(
                arguments("a byte UTF-8 never holds", bytes('a', 0xff)),
                arguments("a cut sequence", bytes('a', 'b', 0xe2, 0x82)),
                arguments("an overlong slash", bytes(0xc0, 0xaf)),
                arguments("a surrogate's three bytes", bytes('x', 0xed, 0xa0, 0x80)));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("notUtf8")
    void bytesThatAreNotUtf8GiveNothing(String name, byte[] field) {
        assertArrayEquals(new byte[0], Utf16.littleEndian(field), name);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("surrogates")
    void aLoneSurrogateHasNoUtf8(String name, char[] text) {
        PackFailure refused = assertThrows(PackFailure.class, () -> Utf16.utf8(text), name);
        assertEquals("the password cannot be written as UTF-8", refused.getMessage(), name);
    }

    static Stream<Arguments> surrogates() {
        return Stream.of(arguments("a high surrogate last", new char[] {'a', '\ud83d'}),
                arguments("a low surrogate alone", new char[] {'\udd11', 'a'}));
    }
}
