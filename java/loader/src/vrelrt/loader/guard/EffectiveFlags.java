package vrelrt.loader.guard;

import com.sun.management.HotSpotDiagnosticMXBean;
import com.sun.management.VMOption;
import java.lang.management.ManagementFactory;
import vrelrt.loader.base.JavaRelease;

/**
 * The runtime's flags as they are in effect, whatever spelling, variable or
 * file set them: the values that decide whether the runtime can be attached
 * to, write its heap, its classes or a core to a file, run a command, or hand
 * the application's bytecode to code of someone else's. Only HotSpot reports
 * them; the class stands apart because it alone names jdk.management, so a
 * runtime without that module fails here only, on first use.
 */
final class EffectiveFlags {
    private EffectiveFlags() {
    }

    /**
     * A flag and the values it may have. A flag newer than the runtime's
     * release, or one that stays locked until diagnostic or experimental
     * options are unlocked, is not asked for: such a runtime cannot have it
     * set, and asking for a flag it lacks costs a failed lookup's exception.
     */
    private static final class Expected {
        final String flag;
        final String reason;
        final String[] admitted;
        int since = 8;
        String unlockedBy;

        Expected(String flag, String reason, String... admitted) {
            this.flag = flag;
            this.reason = reason;
            this.admitted = admitted;
        }

        Expected since(int release) {
            since = release;
            return this;
        }

        Expected diagnostic() {
            unlockedBy = "UnlockDiagnosticVMOptions";
            return this;
        }

        Expected experimental() {
            unlockedBy = "UnlockExperimentalVMOptions";
            return this;
        }
    }

    private static Expected off(String flag, String reason) {
        return new Expected(flag, reason, "false");
    }

    private static Expected unset(String flag, String reason) {
        return new Expected(flag, reason, "");
    }

    private static final String ATTACH_GUARD = "DisableAttachMechanism";

    /**
     * A flag a runtime does not have is not in effect there, so only the
     * attach guard must be present: without it the runtime is not one whose
     * flags the loader knows.
     */
    private static final Expected[] EXPECTED = {
        new Expected(ATTACH_GUARD, "leaves the attach mechanism on, for jcmd, jmap and agents", "true"),
        off("HeapDumpOnOutOfMemoryError", "writes the heap to a file when memory runs out"),
        off("HeapDumpBeforeFullGC", "writes the heap to a file before each full collection"),
        off("HeapDumpAfterFullGC", "writes the heap to a file after each full collection"),
        unset("OnError", "runs a command when the runtime crashes"),
        unset("OnOutOfMemoryError", "runs a command when memory runs out"),
        off("CrashOnOutOfMemoryError", "crashes, leaving a core dump, when memory runs out"),
        off("ShowMessageBoxOnError", "waits for a debugger when the runtime crashes"),
        unset("AbortVMOnException", "crashes, leaving a core dump, when an exception is thrown").diagnostic(),
        off("AbortVMOnSafepointTimeout", "crashes, leaving a core dump, when a safepoint takes long").diagnostic(),
        off("AbortVMOnVMOperationTimeout", "crashes, leaving a core dump, when an operation takes long").diagnostic(),
        off("DumpSharedSpaces", "writes the loaded classes to a class archive"),
        unset("ArchiveClassesAtExit", "writes the loaded classes to a class archive at exit").since(13),
        off("DynamicDumpSharedSpaces", "writes the loaded classes to a class archive at exit").since(13),
        off("RecordDynamicDumpInfo", "lets jcmd write the loaded classes to a class archive").since(17),
        off("AutoCreateSharedArchive", "writes the loaded classes to a class archive").since(19),
        new Expected("AOTMode", "records or writes an ahead-of-time cache of the loaded classes", "", "auto", "on",
                "off").since(24),
        unset("AOTCacheOutput", "writes the loaded classes to an ahead-of-time cache").since(25),
        unset("DumpLoadedClassList", "writes the names of the loaded classes to a file"),
        off("PrintClassHistogram", "prints the classes of the heap's objects when the runtime is sent a break"),
        off("DumpPerfMapAtExit", "writes the names of the compiled methods to a file").since(17).diagnostic(),
        unset("StartFlightRecording", "starts the flight recorder"),
        off("FlightRecorder", "starts the flight recorder"),
        off("EnableJVMCI", "lets a compiler written in Java read the application's bytecode").since(9).experimental(),
        off("UseJVMCICompiler", "lets a compiler written in Java read the application's bytecode").since(9)
                .experimental(),
        unset("CompileCommand", "has the compiler print or change the application's methods"),
        unset("CompileCommandFile", "has the compiler print or change the application's methods"),
    };

    /** Null when every flag is as it must be, else the refusal's words: the flag's name, never its value. */
    static String refusal() {
        HotSpotDiagnosticMXBean flags = ManagementFactory.getPlatformMXBean(HotSpotDiagnosticMXBean.class);
        if (flags == null) {
            return "this Java runtime does not report its flags, so the loader cannot judge them";
        }
        // A runtime of unknown release has every flag checked that it reports.
        int release = JavaRelease.feature(Integer.MAX_VALUE);
        for (Expected expected : EXPECTED) {
            if (expected.since > release
                    || (expected.unlockedBy != null && !"true".equals(valueOf(flags, expected.unlockedBy)))) {
                continue;
            }
            String value = valueOf(flags, expected.flag);
            if (value == null) {
                if (expected.flag.equals(ATTACH_GUARD)) {
                    return "this Java runtime does not report " + ATTACH_GUARD
                            + ", so the loader cannot tell that its attach mechanism is off";
                }
                continue;
            }
            if (!admitted(expected, value)) {
                return "the runtime's flag " + expected.flag + " " + expected.reason;
            }
        }
        return null;
    }

    private static boolean admitted(Expected expected, String value) {
        for (String admitted : expected.admitted) {
            if (admitted.equals(value)) {
                return true;
            }
        }
        return false;
    }

    /** The flag's value, or null where this runtime has no such flag (or keeps it locked). */
    private static String valueOf(HotSpotDiagnosticMXBean flags, String name) {
        try {
            VMOption option = flags.getVMOption(name);
            return option.getValue() == null ? "" : option.getValue();
        } catch (IllegalArgumentException absent) {
            return null;
        }
    }
}
