package vrelrt.packer.runtime;

import java.util.Locale;

/**
 * The system a runtime image is for, as one of its own sources says it: the
 * release file (OS_NAME Windows, OS_ARCH x86_64), java.base's target
 * platform (windows-amd64, which jlink carries from the jmods), or the
 * format of its java program (PE, ELF or Mach-O, with the PE's or the ELF's
 * machine). Each spelling of a system comes to one name, so that sources
 * can be compared.
 */
final class TargetSystem {
    static final String WINDOWS = "Windows";
    static final String X86 = "x86";
    static final String X64 = "x86_64";

    /** Windows, Linux, macOS, or as a source spelled another. */
    final String os;
    /** x86, x86_64, aarch64, or as a source spelled another; null where the source does not say. */
    final String arch;

    private TargetSystem(String os, String arch) {
        this.os = os;
        this.arch = arch;
    }

    /** From OS_NAME and OS_ARCH; null when the release file names no system. */
    static TargetSystem fromRelease(String osName, String osArch) {
        return osName == null ? null : new TargetSystem(osOf(osName), osArch == null ? null : archOf(osArch));
    }

    /** From a module's target platform, OS-ARCH; null when there is none. */
    static TargetSystem fromPlatform(String platform) {
        if (platform == null) {
            return null;
        }
        int dash = platform.indexOf('-');
        return dash < 0 ? new TargetSystem(osOf(platform), null)
                : new TargetSystem(osOf(platform.substring(0, dash)), archOf(platform.substring(dash + 1)));
    }

    /** From the first bytes of a program; null for bytes of no format a runtime is built in. */
    static TargetSystem fromProgram(byte[] head) {
        if (head.length >= 64 && head[0] == 'M' && head[1] == 'Z') {
            int pe = u32(head, 0x3c, true);
            if (pe > 0 && pe <= head.length - 6 && head[pe] == 'P' && head[pe + 1] == 'E' && head[pe + 2] == 0
                    && head[pe + 3] == 0) {
                return new TargetSystem(WINDOWS, peMachine(u16(head, pe + 4, true)));
            }
            return null;
        }
        if (head.length >= 20 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
            return new TargetSystem("Linux", elfMachine(u16(head, 18, head[5] == 1)));
        }
        int magic = head.length >= 4 ? u32(head, 0, false) : 0;
        if (magic == 0xcffaedfe || magic == 0xcefaedfe || magic == 0xcafebabe) {
            return new TargetSystem("macOS", null);
        }
        return null;
    }

    /** Whether another source's system is this one; an architecture a source does not say agrees with any. */
    boolean agrees(TargetSystem other) {
        return os.equals(other.os) && (arch == null || other.arch == null || arch.equals(other.arch));
    }

    boolean isWindows() {
        return os.equals(WINDOWS);
    }

    @Override
    public String toString() {
        return arch == null ? os : os + " " + arch;
    }

    private static String osOf(String name) {
        String lower = name.trim().toLowerCase(Locale.ROOT);
        if (lower.startsWith("windows")) {
            return WINDOWS;
        }
        if (lower.equals("linux")) {
            return "Linux";
        }
        if (lower.equals("darwin") || lower.equals("macos") || lower.equals("mac os x")) {
            return "macOS";
        }
        return name.trim();
    }

    private static String archOf(String name) {
        String lower = name.trim().toLowerCase(Locale.ROOT);
        if (lower.equals("x86") || lower.matches("i[3-6]86")) {
            return X86;
        }
        if (lower.equals("amd64") || lower.equals("x86_64") || lower.equals("x64")) {
            return X64;
        }
        if (lower.equals("arm64")) {
            return "aarch64";
        }
        return lower;
    }

    private static String peMachine(int machine) {
        switch (machine) {
            case 0x14c:
                return X86;
            case 0x8664:
                return X64;
            case 0xaa64:
                return "aarch64";
            default:
                return "machine 0x" + Integer.toHexString(machine);
        }
    }

    private static String elfMachine(int machine) {
        switch (machine) {
            case 3:
                return X86;
            case 0x3e:
                return X64;
            case 0xb7:
                return "aarch64";
            default:
                return "machine " + machine;
        }
    }

    private static int u16(byte[] bytes, int at, boolean little) {
        int a = bytes[at] & 0xff;
        int b = bytes[at + 1] & 0xff;
        return little ? a | b << 8 : a << 8 | b;
    }

    private static int u32(byte[] bytes, int at, boolean little) {
        return little ? u16(bytes, at, true) | u16(bytes, at + 2, true) << 16
                : u16(bytes, at, false) << 16 | u16(bytes, at + 2, false);
    }
}
