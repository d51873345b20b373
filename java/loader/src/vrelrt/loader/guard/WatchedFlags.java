package vrelrt.loader.guard;

/**
 * The runtime flags whose values decide whether the runtime can be attached
 * to, write its heap, its classes or a core to a file, run a command, or hand
 * the application's bytecode to code of someone else's, and the values each
 * may have. {@link EffectiveFlags} reads them as they are in effect; the
 * start options' table ({@link AdmittedOptions}) admits no flag of theirs by
 * kind, whatever its name looks like. The class names nothing of the
 * runtime's management, so the options' judge can ask it on any runtime.
 */
final class WatchedFlags {
    private WatchedFlags() {
    }

    /**
     * A flag and the values it may have. A flag newer than the runtime's
     * release, or one that stays locked until diagnostic or experimental
     * options are unlocked, is not asked for: such a runtime cannot have it
     * set, and asking for a flag it lacks costs a failed lookup's exception.
     */
    static final class Expected {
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

        boolean admits(String value) {
            for (String each : admitted) {
                if (each.equals(value)) {
                    return true;
                }
            }
            return false;
        }
    }

    private static Expected off(String flag, String reason) {
        return new Expected(flag, reason, "false");
    }

    private static Expected unset(String flag, String reason) {
        return new Expected(flag, reason, "");
    }

    static final String ATTACH_GUARD = "DisableAttachMechanism";

    /**
     * A flag a runtime does not have is not in effect there, so only the
     * attach guard must be present: without it the runtime is not one whose
     * flags the loader knows.
     */
    static final Expected[] EXPECTED = {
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

    /** Whether the flag of this name is one of those the loader reads in effect. */
    static boolean isWatched(String flag) {
        for (Expected expected : EXPECTED) {
            if (expected.flag.equals(flag)) {
                return true;
            }
        }
        return false;
    }
}
