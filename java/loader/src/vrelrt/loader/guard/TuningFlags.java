package vrelrt.loader.guard;

/**
 * The -XX flags the loader admits by their kind rather than one row each: a
 * flag whose name says it tunes the collector, the heap or the compiler's
 * thresholds and inlining, written with the kind of value such a flag
 * takes. Each release adds and drops dozens of these (17 and 25 share only
 * part of their G1 and Shenandoah tuning), and a user copies them by the
 * handful from tuning guides.
 *
 * <p>Why a kind is safe: a number or a size can only move a limit, a ratio,
 * a count or a time, and a switch of the collector only turns a part of its
 * work on or off; neither names a file, a command, a class or a port, so
 * neither can run code the runtime would not otherwise run or show anyone
 * its memory. What such a flag could still do is print, trace, dump, log,
 * verify, fault or crash, and the runtime's own names say so: every name
 * holding a word of {@link #NEVER} is refused, as is every flag that
 * {@link WatchedFlags} reads in effect, whatever its name. The flag lists of
 * 17 and 25 (-XX:+PrintFlagsFinal with diagnostic and experimental options
 * unlocked) were read whole against these kinds. A diagnostic flag of a
 * kind's name admits nothing by itself: the runtime takes it only after
 * -XX:+UnlockDiagnosticVMOptions, which the loader refuses. An experimental
 * one takes -XX:+UnlockExperimentalVMOptions, which the loader admits, so
 * those were read one by one: they are heuristics' weights, region and
 * buffer sizes, intervals, and the collectors' own optional phases.
 */
final class TuningFlags {
    private TuningFlags() {
    }

    /** How a kind's flags are written. */
    private enum Value {
        /** -XX:+Name or -XX:-Name. */
        SWITCH,
        /** -XX:Name= and a number or a size. */
        NUMBER
    }

    /**
     * Flags whose name starts with one of the prefixes (and goes on with
     * anything but a lower-case letter, so Z is ZGC's and not Zap's) or holds
     * one of the words, written with that value.
     */
    private static final class Kind {
        final String[] prefixes;
        final String[] words;
        final Value value;
        final String reason;

        Kind(String[] prefixes, String[] words, Value value, String reason) {
            this.prefixes = prefixes;
            this.words = words;
            this.value = value;
            this.reason = reason;
        }
    }

    private static final String[] NONE = {};
    /** The collectors' own prefixes: G1, Shenandoah, ZGC, CMS (until 14), Parallel, Epsilon. */
    private static final String[] COLLECTORS = {"G1", "Shenandoah", "Z", "CMS", "Parallel", "ParGC", "Epsilon"};
    /** Names of every collector's shared tuning: MaxGCPauseMillis, ConcGCThreads, UseG1GC, DisableExplicitGC. */
    private static final String[] COLLECTOR_WORDS = {"GC", "MarkStack", "MarkSweep"};

    private static final Kind[] KINDS = {
        // Pause goals, thresholds, intervals, thread counts, region and buffer sizes, heuristics' weights.
        new Kind(COLLECTORS, COLLECTOR_WORDS, Value.NUMBER,
                "when the collector runs, how long it may pause, and how it sizes its regions, buffers and threads"),
        // Which collector, and its optional phases (concurrent refinement, uncommitting, pacing, reference
        // processing in parallel); the switches that take its barriers out of compiled code are in NEVER.
        new Kind(COLLECTORS, COLLECTOR_WORDS, Value.SWITCH,
                "which collector runs, and which parts of its work it does"),
        // How far each part of the heap grows and shrinks, and when objects move from one to another.
        new Kind(NONE, new String[] {"Heap", "Metaspace", "TLAB", "PLAB", "Survivor", "Tenur", "NewSize",
            "Generation", "RAMPercentage"}, Value.NUMBER,
                "how large the heap, its generations, its threads' buffers and the class metadata may grow"),
        new Kind(NONE, new String[] {"TLAB", "PLAB"}, Value.SWITCH,
                "how each thread takes its memory from the heap"),
        // Counts and sizes only: the code compiled is the same whenever and however much of it is inlined.
        new Kind(new String[] {"Tier"}, new String[] {"CompileThreshold", "BackEdgeThreshold", "InvocationThreshold",
            "Inline", "Inlining", "TrivialSize", "OnStackReplacePercentage", "InterpreterProfilePercentage"},
                Value.NUMBER, "how soon the compiler takes a method, and how much it inlines into it"),
    };

    /**
     * Words in the names of flags that print, trace, dump, log, verify or
     * write out, name a file or a command, stress, fault or crash the
     * runtime on purpose, drop the collector's barriers from compiled code,
     * or hand classes to the class archive, the ahead-of-time cache, a
     * compiler in Java or the flight recorder.
     */
    private static final String[] NEVER = {
        "Print", "Trace", "Dump", "Log", "Verif", "Verbose", "Warn", "Stat", "Summar", "Histogram", "Output",
        "Show", "File", "Path", "Dir", "Command", "Error", "Crash", "Abort", "Debug", "Stress", "Inject", "ALot",
        "Test", "Barrier", "Archive", "Shared", "Replay", "AOT", "JVMCI", "Flight", "Agent", "Attach",
    };

    /** Whether a kind admits the option, a -XX flag as the runtime reads it. */
    static boolean admits(String option) {
        for (Kind kind : KINDS) {
            if (admits(kind, option)) {
                return true;
            }
        }
        return false;
    }

    private static boolean admits(Kind kind, String option) {
        if (!option.startsWith("-XX:")) {
            return false;
        }
        String flag = option.substring("-XX:".length());
        String name;
        if (kind.value == Value.SWITCH) {
            if (!flag.startsWith("+") && !flag.startsWith("-")) {
                return false;
            }
            name = flag.substring(1);
        } else {
            int equals = flag.indexOf('=');
            if (equals < 0) {
                return false;
            }
            String value = flag.substring(equals + 1);
            if (!OptionValue.isNumber(value) && !OptionValue.isSize(value)) {
                return false;
            }
            name = flag.substring(0, equals);
        }
        return isFlagName(name) && isOfKind(kind, name) && !holdsAny(name, NEVER) && !WatchedFlags.isWatched(name);
    }

    private static boolean isOfKind(Kind kind, String name) {
        for (String prefix : kind.prefixes) {
            if (name.startsWith(prefix) && name.length() > prefix.length()
                    && !Character.isLowerCase(name.charAt(prefix.length()))) {
                return true;
            }
        }
        return holdsAny(name, kind.words);
    }

    private static boolean holdsAny(String name, String[] words) {
        for (String word : words) {
            if (name.contains(word)) {
                return true;
            }
        }
        return false;
    }

    /** Letters, digits and underscores, as HotSpot names its flags. */
    private static boolean isFlagName(String name) {
        if (name.isEmpty()) {
            return false;
        }
        for (int i = 0; i < name.length(); i++) {
            char c = name.charAt(i);
            if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '_') {
                return false;
            }
        }
        return true;
    }
}
