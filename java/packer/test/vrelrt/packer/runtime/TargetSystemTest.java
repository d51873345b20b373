package vrelrt.packer.runtime;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The three sources of an image's system spell it three ways (a release
 * file's x86_64, a target platform's amd64, a PE's machine 0x8664): each
 * spelling of one system must come to the same name, and another system to
 * another.
 */
class TargetSystemTest {
    /** The first bytes of a PE: MZ, e_lfanew at 0x3c, then PE\0\0 and its machine. */
    private static byte[] pe(int machine) {
        byte[] head = new byte[0x80];
        head[0] = 'M';
        head[1] = 'Z';
        head[0x3c] = 0x40;
        head[0x40] = 'P';
        head[0x41] = 'E';
        head[0x44] = (byte) machine;
        head[0x45] = (byte) (machine >>> 8);
        return head;
    }

    /** The first bytes of a little-endian ELF with its machine. */
    private static byte[] elf(int machine) {
        byte[] head = new byte[64];
        head[0] = 0x7f;
        head[1] = 'E';
        head[2] = 'L';
        head[3] = 'F';
        head[4] = 2;
        head[5] = 1;
        head[18] = (byte) machine;
        head[19] = (byte) (machine >>> 8);
        return head;
    }

    /** (case, a release file's OS_NAME and OS_ARCH, java.base's target platform, the program's first bytes, the name). */
    static Stream<Arguments> systems() {
        return Stream.of(
                arguments("Windows x64", "Windows", "x86_64", "windows-amd64", pe(0x8664), "Windows x86_64"),
                arguments("Windows x64 as Java 8 named it", "Windows", "amd64", "windows-amd64", pe(0x8664),
                        "Windows x86_64"),
                arguments("Windows x86", "Windows", "x86", "windows-x86", pe(0x14c), "Windows x86"),
                arguments("Windows x86 as Java 8 named it", "Windows", "i586", "windows-x86", pe(0x14c),
                        "Windows x86"),
                arguments("Windows on ARM", "Windows", "aarch64", "windows-aarch64", pe(0xaa64), "Windows aarch64"),
                arguments("Linux x64", "Linux", "x86_64", "linux-amd64", elf(0x3e), "Linux x86_64"),
                arguments("Linux on ARM", "Linux", "aarch64", "linux-aarch64", elf(0xb7), "Linux aarch64"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("systems")
    void everySpellingOfASystemIsOneName(String name, String osName, String osArch, String platform, byte[] program,
            String expected) {
        assertEquals(expected, TargetSystem.fromRelease(osName, osArch).toString(), name + ": release file");
        assertEquals(expected, TargetSystem.fromPlatform(platform).toString(), name + ": target platform");
        assertEquals(expected, TargetSystem.fromProgram(program).toString(), name + ": program");
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("systems")
    void agreesWithItselfAndWithNoOtherSystem(String name, String osName, String osArch, String platform,
            byte[] program, String expected) {
        TargetSystem released = TargetSystem.fromRelease(osName, osArch);
        systems().forEach(other -> {
            Object[] row = other.get();
            boolean same = row[5].equals(expected);
            assertEquals(same, released.agrees(TargetSystem.fromProgram((byte[]) row[4])), name + " and " + row[0]);
        });
    }

    static Stream<Arguments> noPrograms() {
        return Stream.of(
                arguments("a script", "#!/bin/sh\necho hello\n".getBytes()),
                arguments("MZ without a PE header", new byte[] {'M', 'Z', 0, 0}),
                arguments("empty", new byte[0]));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("noPrograms")
    void bytesOfNoFormatAreNoProgram(String name, byte[] head) {
        assertNull(TargetSystem.fromProgram(head), name);
    }
}
