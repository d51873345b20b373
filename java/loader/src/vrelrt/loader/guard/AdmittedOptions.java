package vrelrt.loader.guard;

import vrelrt.loader.base.Facts;

/**
 * The start options the loader admits in a runtime: every option of the
 * runtime's, from the option variables or from its own list of start
 * options, must match a row of {@link #ADMITTED}, be a -XX flag of a kind
 * that {@link TuningFlags} admits, or be an -Xlog selection that
 * {@link LogSelection} admits; a -D system property is admitted unless
 * its name falls in a row of {@link #REFUSED_PROPERTIES} and not in one of
 * {@link #ADMITTED_PROPERTIES}. The options the loader asks a vendor's
 * runtime to carry ({@link Facts#RUNTIME_IMAGE_OPTIONS}) are admitted
 * exactly as written, and their properties refused with any other value.
 * Anything else is refused, since an option not listed here is one nobody
 * has judged, and the runtime gains new ones with each release.
 *
 * <p>An option is harmless when it neither runs code the runtime would not
 * otherwise run, nor makes the runtime show its memory, its classes or its
 * start options to anyone (a file, a port, a command, another process).
 * Sizes, the collector, processors and locale change how the application runs,
 * never who can see it.
 *
 * <p>Class names given in admitted properties (a locale provider, a logging
 * manager, an XML factory) can only name classes of the runtime or of the
 * archive: the guard also holds the class path to the archive alone.
 */
final class AdmittedOptions {
    private AdmittedOptions() {
    }

    /** How the rest of an option is written after the row's text. */
    private enum Form {
        /** The option exactly as written. */
        EXACT,
        /** -XX:+Name or -XX:-Name. */
        SWITCH,
        /** -XX:+Name only: its opposite is what the row exists to keep out. */
        ON,
        /** The text, then a size: digits and at most one unit of k, m, g or t. */
        SIZE,
        /** The text, then a number: digits, perhaps a fraction. */
        NUMBER,
        /** The text, then any value: a file name, say. */
        ARGUMENT,
        /** The text alone, or followed by ':' and what it applies to. */
        OPTIONAL_ARGUMENT,
        /** A property whose name starts with the text, which ends in a dot. */
        NAMESPACE
    }

    private static final class Row {
        final String text;
        final Form form;
        final String reason;

        Row(String text, Form form, String reason) {
            this.text = text;
            this.form = form;
            this.reason = reason;
        }
    }

    private static Row row(String text, Form form, String reason) {
        return new Row(text, form, reason);
    }

    private static final String HEAP = "how much memory the heap, its generations and the class metadata may take";
    private static final String STACK = "how deep a thread's stack may grow";
    private static final String COLLECTOR = "which garbage collector runs, and how hard it works";
    private static final String MACHINE = "how many processors and how much memory the runtime believes it has";
    private static final String MEMORY = "how the runtime takes its memory from the system";
    private static final String COMPILER = "how much the runtime compiles, and with how many threads";
    private static final String ASSERTIONS = "whether the application's assert statements run";
    private static final String REFERENCES = "how the runtime writes references to objects and classes";
    private static final String GC_LOG = "logs what the collector does: sizes, pauses and causes, never a class";

    /**
     * What the loader admits besides -D properties and -Xlog selections
     * ({@link LogSelection}), in the form the runtime accepts them on a
     * command line. A -XX option from a -XX:Flags file, which the runtime
     * lists without its "-XX:", is judged as if it had one. Rows of flags
     * a release lacks are harmless there: that runtime refuses the option
     * itself before any code runs.
     */
    private static final Row[] ADMITTED = {
        // The launcher's own three.
        row("-Xmx", Form.SIZE, HEAP),
        row("-XX:NewRatio=", Form.NUMBER, HEAP),
        row("-XX:DisableAttachMechanism", Form.ON, "keeps jcmd, jmap and agents from attaching to the runtime"),

        // Heap and stack sizes.
        row("-Xms", Form.SIZE, HEAP),
        row("-Xmn", Form.SIZE, HEAP),
        row("-Xss", Form.SIZE, STACK),
        row("-XX:PretenureSizeThreshold=", Form.SIZE, HEAP),
        row("-XX:CompressedClassSpaceSize=", Form.SIZE, HEAP),
        row("-XX:MaxDirectMemorySize=", Form.SIZE, HEAP),
        row("-XX:ThreadStackSize=", Form.SIZE, STACK),
        row("-XX:UseCompressedOops", Form.SWITCH, REFERENCES),
        row("-XX:UseCompressedClassPointers", Form.SWITCH, REFERENCES),
        row("-XX:UseCompactObjectHeaders", Form.SWITCH, "makes each object's header smaller"),
        row("-XX:StringTableSize=", Form.NUMBER, "how large the table of interned strings starts"),
        row("-XX:SoftRefLRUPolicyMSPerMB=", Form.NUMBER, "how long softly reachable objects are kept"),

        // How the heap takes memory from the system.
        row("-XX:AlwaysPreTouch", Form.SWITCH, MEMORY),
        row("-XX:UseLargePages", Form.SWITCH, MEMORY),
        row("-XX:LargePageSizeInBytes=", Form.SIZE, MEMORY),
        row("-XX:UseTransparentHugePages", Form.SWITCH, MEMORY),
        row("-XX:UseNUMA", Form.SWITCH, MEMORY),

        // The garbage collector and its tuning, besides the collectors' own flags that TuningFlags admits by kind.
        // Some collectors and their tuning are experimental in some releases.
        row("-XX:UnlockExperimentalVMOptions", Form.SWITCH,
                "admits nothing by itself: every option it unlocks must still be in this table or of a kind"
                + " TuningFlags admits"),
        row("-XX:UseAdaptiveSizePolicy", Form.SWITCH, COLLECTOR),
        row("-XX:UseStringDeduplication", Form.SWITCH, COLLECTOR),
        row("-XX:UseCMSInitiatingOccupancyOnly", Form.SWITCH, COLLECTOR),
        row("-XX:ShenandoahGCHeuristics=adaptive", Form.EXACT, COLLECTOR),
        row("-XX:ShenandoahGCHeuristics=compact", Form.EXACT, COLLECTOR),
        row("-XX:ShenandoahGCHeuristics=static", Form.EXACT, COLLECTOR),

        // The collector's log, which holds sizes and times.
        row("-verbose:gc", Form.EXACT, GC_LOG),
        row("-Xloggc:", Form.ARGUMENT, GC_LOG),
        row("-XX:PrintGC", Form.SWITCH, GC_LOG),
        row("-XX:PrintGCDetails", Form.SWITCH, GC_LOG),

        // The compiler, besides its thresholds and inlining (TuningFlags). Printing what it compiles is
        // -XX:+PrintCompilation and the like, none of them here. Interpreting everything, compiling each method at
        // its first call or in the foreground runs the same bytecode as the runtime's default, -Xmixed, only
        // slower or sooner compiled.
        row("-XX:ReservedCodeCacheSize=", Form.SIZE, COMPILER),
        row("-XX:TieredCompilation", Form.SWITCH, COMPILER),
        row("-XX:TieredStopAtLevel=", Form.NUMBER, COMPILER),
        row("-XX:CICompilerCount=", Form.NUMBER, COMPILER),
        row("-Xint", Form.EXACT, COMPILER),
        row("-Xmixed", Form.EXACT, COMPILER),
        row("-Xcomp", Form.EXACT, COMPILER),
        row("-Xbatch", Form.EXACT, COMPILER),
        row("-XX:OmitStackTraceInFastThrow", Form.SWITCH,
                "whether an exception the compiler throws often keeps its stack trace"),

        // What happens when memory runs out: only ending the process; a dump, a command or a crash is not here.
        row("-XX:ExitOnOutOfMemoryError", Form.SWITCH, "ends the runtime when memory runs out"),

        // The monitoring counters: what jstat shows is sizes and counts, never content.
        row("-XX:UsePerfData", Form.SWITCH, "keeps the runtime's counters of sizes and times, or does without"),
        row("-XX:PerfDisableSharedMem", Form.SWITCH, "keeps those counters out of a file other processes read"),

        // The java launcher's and the runtime's plain switches.
        row("-Xrs", Form.EXACT, "leaves the operating system's signals to the application"),
        row("-showversion", Form.EXACT, "prints the runtime's version before the application starts"),
        row("-server", Form.EXACT, "chooses the server runtime, the only one of a 64-bit JDK"),
        row("--enable-preview", Form.EXACT, "lets the application use the release's preview features"),
        row("-ea", Form.OPTIONAL_ARGUMENT, ASSERTIONS),
        row("-da", Form.OPTIONAL_ARGUMENT, ASSERTIONS),
        row("-enableassertions", Form.OPTIONAL_ARGUMENT, ASSERTIONS),
        row("-disableassertions", Form.OPTIONAL_ARGUMENT, ASSERTIONS),
        row("-esa", Form.EXACT, ASSERTIONS),
        row("-dsa", Form.EXACT, ASSERTIONS),
        row("-enablesystemassertions", Form.EXACT, ASSERTIONS),
        row("-disablesystemassertions", Form.EXACT, ASSERTIONS),

        // Containers and processors.
        row("-XX:ActiveProcessorCount=", Form.NUMBER, MACHINE),
        row("-XX:UseContainerSupport", Form.SWITCH, MACHINE),
        row("-XX:MaxRAM=", Form.SIZE, MACHINE),

        // The runtime's own class data archive, read or not; writing one is -Xshare:dump.
        row("-Xshare:auto", Form.EXACT, "reads the runtime's own class data archive when it can"),
        row("-Xshare:on", Form.EXACT, "reads the runtime's own class data archive, and does not start without it"),
        row("-Xshare:off", Form.EXACT, "does without the runtime's own class data archive"),
    };

    /**
     * -D properties the loader refuses: a property of exactly that name, or
     * one of a namespace that starts with the text. Each row says what the
     * runtime does with it. The traces and dumps among them are those the
     * runtime's own code of releases 8 to 25 writes about what the loader
     * handles: the cipher and MAC it looks up and keys, the classes it
     * defines, and the classes the runtime makes for them (lambdas, method
     * handles, string concatenation, proxies).
     *
     * <p>Outside all of them, and so admitted: locale and encoding
     * (user.language, user.country, user.timezone, file.encoding,
     * sun.jnu.encoding, stdout.encoding), proxies and TLS (https.proxyHost,
     * javax.net.ssl.trustStore, jdk.tls.*), java.awt.*, java.io.tmpdir,
     * logging's configuration (java.util.logging.config.file: the runtime
     * logs nothing of the loader's), and the traces of what only the
     * application does: javax.net.debug (its TLS connections),
     * sun.security.krb5.debug, sun.security.jgss.debug,
     * sun.security.spnego.debug, sun.security.nativegss.debug (its Kerberos
     * logins), ntlm.debug and sun.net.httpserver.debug (its HTTP), jaxp.debug
     * (its XML factories), com.sun.sdp.debug, stackwalk.debug (its stack
     * walks) and sun.io.serialization.extendedDebugInfo (its serialization
     * errors). {@link #ADMITTED_PROPERTIES} holds the everyday few that fall
     * inside a refused namespace.
     */
    private static final Row[] REFUSED_PROPERTIES = {
        // What code runs: the runtime loads it before or instead of the loader's.
        row("java.class.path", Form.EXACT, "replaces the class path, so other code runs in the loader's place"),
        // Admitted with the one value the loader asks for: its own class loader (Facts.RUNTIME_IMAGE_OPTIONS).
        row("java.system.class.loader", Form.EXACT,
                "makes another class loader the system's, which loads the loader and sees all it loads"),
        row("jdk.module.", Form.NAMESPACE, "adds, limits, patches or replaces the runtime's modules"),
        row("sun.boot.class.path", Form.EXACT, "replaces the runtime's own classes"),
        row("java.ext.dirs", Form.EXACT, "loads jars of its own beside the runtime's"),
        row("java.endorsed.dirs", Form.EXACT, "loads jars of its own in place of the runtime's"),
        row("java.home", Form.EXACT, "moves where the runtime takes its own files from"),
        row("java.library.path", Form.EXACT, "moves where the application's native libraries load from"),
        row("sun.boot.library.path", Form.EXACT, "moves where the runtime's native libraries load from"),
        row("java.compiler", Form.EXACT, "loads a native library as the runtime's compiler"),
        row("java.protocol.handler.pkgs", Form.EXACT, "puts classes of its own behind the runtime's URLs"),
        // The runtime loads the provider from the class path, which holds the loader alone, so it can only fail,
        // and where the loader first opens a file: on a thread of its own or in the middle of the start.
        row("java.nio.file.spi.DefaultFileSystemProvider", Form.EXACT,
                "replaces the file system the loader reads the archive through with a class the archive does not hold"),
        row("file.separator", Form.EXACT,
                "changes how the platform's file names are written, so the loader looks for the archive under another"
                + " name"),
        row("java.rmi.", Form.NAMESPACE, "lets RMI load classes from a remote codebase and serve objects"),
        row("sun.rmi.", Form.NAMESPACE, "changes and logs RMI, which remote management runs on"),
        row("com.sun.jndi.", Form.NAMESPACE, "lets naming lookups load classes from remote URLs"),
        row("jdk.jndi.", Form.NAMESPACE, "lets naming lookups load classes from remote URLs"),
        // Security: the providers that supply the cipher, and the manager that guards the rest.
        row("java.security.manager", Form.EXACT, "installs a security manager, which can withhold the start options"),
        row("java.security.policy", Form.EXACT, "replaces the security policy"),
        row("java.security.properties", Form.EXACT,
                "replaces the security properties, among them the providers that decrypt the archive"),
        row("java.security.debug", Form.EXACT,
                "prints what the security classes do, the cipher and MAC the loader looks up among it"),
        row("java.security.auth.debug", Form.EXACT, "prints the same trace as java.security.debug"),
        // What the runtime exposes: management, attach, monitoring.
        row("com.sun.management.", Form.NAMESPACE, "opens remote management, which can dump the heap and load agents"),
        row("sun.management.", Form.NAMESPACE, "configures the runtime's management agent"),
        row("jdk.management.", Form.NAMESPACE, "configures the runtime's management agent"),
        row("javax.management.", Form.NAMESPACE, "replaces the management server's own classes"),
        row("jmx.", Form.NAMESPACE, "configures remote management's connections"),
        row("jdk.attach.", Form.NAMESPACE, "lets tools attach to the runtime"),
        row("sun.attach.", Form.NAMESPACE, "lets tools attach to the runtime"),
        row("sun.tools.", Form.NAMESPACE, "configures the runtime's attach and tool support"),
        row("sun.jvmstat.", Form.NAMESPACE, "configures the runtime's monitoring data"),
        row("jdk.jfr.", Form.NAMESPACE, "configures the flight recorder"),
        row("jfr.", Form.NAMESPACE,
                "writes out the flight recorder's instrumented copies of the application's event classes"),
        // Classes the runtime writes out as it makes them from the application's.
        row("java.lang.invoke.", Form.NAMESPACE,
                "writes out or traces the classes made for method handles and lambdas"),
        row("jdk.invoke.", Form.NAMESPACE, "writes out the classes made for method handles and lambdas"),
        row("jdk.proxy.", Form.NAMESPACE, "writes out the classes made for proxies of the application's interfaces"),
        row("sun.misc.", Form.NAMESPACE,
                "sets the runtime's internals, among them writing out proxy classes and tracing class path lookups"),
        // The runtime's internals, which no user needs to set and each release changes.
        row("jdk.internal.", Form.NAMESPACE, "sets the runtime's internals, among them writing out lambda classes"),
    };

    /** Properties of refused namespaces that only tune what the application does, each with what it sets. */
    private static final Row[] ADMITTED_PROPERTIES = {
        row("java.rmi.server.hostname", Form.EXACT, "the host name the application's RMI objects give their clients"),
        row("sun.rmi.dgc.client.gcInterval", Form.EXACT, "how often RMI's distributed collector asks for a collection"),
        row("sun.rmi.dgc.server.gcInterval", Form.EXACT, "how often RMI's distributed collector asks for a collection"),
    };

    /**
     * Null when the option is admitted, else what the refusal says of it:
     * its name, never its value, and for a refused property why.
     */
    static String refusal(String option) {
        // What a vendor's runtime carries for the loader (jlink --add-options): the loader's own class loader as
        // the system class loader, which then finds the application as from its jars.
        if (Facts.RUNTIME_IMAGE_OPTIONS.contains(option)) {
            return null;
        }
        if (option.startsWith("-D")) {
            String key = before(option.substring(2), '=', '=');
            for (Row row : ADMITTED_PROPERTIES) {
                if (key.equals(row.text)) {
                    return null;
                }
            }
            for (Row row : REFUSED_PROPERTIES) {
                if (row.form == Form.NAMESPACE ? key.startsWith(row.text) : key.equals(row.text)) {
                    return "-D" + key + " (it " + row.reason + ")";
                }
            }
            return null;
        }
        for (Row row : ADMITTED) {
            if (admits(row, option)) {
                return null;
            }
        }
        if (TuningFlags.admits(option) || BuildAdmitted.OPTIONS.contains(option)) {
            return null;
        }
        if (option.equals("-Xlog") || option.startsWith("-Xlog:")) {
            return LogSelection.admits(option) ? null
                    : "-Xlog (the loader admits only the collector's, safepoint and OS logs, a wildcard up to info)";
        }
        return nameOf(option) + ", which is not among the options the loader admits";
    }

    /** A -XX option as the runtime lists it from a -XX:Flags file, without its "-XX:". */
    static String fromFlagsFile(String listed) {
        return listed.startsWith("-") || listed.startsWith("@") ? listed : "-XX:" + listed;
    }

    private static boolean admits(Row row, String option) {
        switch (row.form) {
            case EXACT:
                return option.equals(row.text);
            case SWITCH:
                return option.equals(signed(row.text, '+')) || option.equals(signed(row.text, '-'));
            case ON:
                return option.equals(signed(row.text, '+'));
            case SIZE:
                return option.startsWith(row.text) && OptionValue.isSize(option.substring(row.text.length()));
            case NUMBER:
                return option.startsWith(row.text) && OptionValue.isNumber(option.substring(row.text.length()));
            case ARGUMENT:
                return option.startsWith(row.text) && option.length() > row.text.length();
            case OPTIONAL_ARGUMENT:
                return option.equals(row.text) || option.startsWith(row.text + ":");
            default:
                return false;
        }
    }

    private static String signed(String text, char sign) {
        return "-XX:" + sign + text.substring("-XX:".length());
    }

    /**
     * The option's name without its value: -XX:+Name and -XX:Name=v become
     * -XX:Name; other options end at their first ':' or '='; a word that is no
     * option at all is not repeated.
     */
    static String nameOf(String option) {
        if (option.startsWith("-XX:")) {
            String flag = option.substring(4);
            if (flag.startsWith("+") || flag.startsWith("-")) {
                flag = flag.substring(1);
            }
            return "-XX:" + before(flag, '=', '=');
        }
        if (option.startsWith("-D")) {
            return "-D" + before(option.substring(2), '=', '=');
        }
        for (Row row : ADMITTED) {
            if ((row.form == Form.SIZE || row.form == Form.NUMBER) && option.startsWith(row.text)) {
                return row.text.endsWith("=") ? row.text.substring(0, row.text.length() - 1) : row.text;
            }
        }
        if (option.startsWith("-")) {
            return before(option, ':', '=');
        }
        return "a word that is not an option";
    }

    private static String before(String text, char one, char other) {
        for (int i = 0; i < text.length(); i++) {
            if (text.charAt(i) == one || text.charAt(i) == other) {
                return text.substring(0, i);
            }
        }
        return text;
    }
}
