package vrelrt.loader.guard;

import java.io.File;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;
import vrelrt.loader.base.ExitCode;
import vrelrt.loader.base.Facts;
import vrelrt.loader.base.LoaderFailure;
import vrelrt.loader.base.Threads;

/**
 * Admits a runtime only when every start option is one the loader knows to
 * be harmless ({@link AdmittedOptions}) and its flags in effect are as they
 * must be ({@link EffectiveFlags}); anything it cannot read is refused. The
 * option variables reach the runtime from whoever starts the launcher, so
 * their words are judged first, before the key block. The runtime's own
 * list of its start options (the command line, the variables, the contents
 * of -XX:Flags and -XX:VMOptionsFile files and of @-files) and its flags come
 * from java.management and jdk.management, whose start-up costs tens of
 * milliseconds; they are judged on a thread of their own beside the rest of
 * the start, and the verdict is awaited before the key block is read.
 * Refusals name the option and where it came from, never a value.
 */
public final class RuntimeGuard {
    private static final String RUNTIME_LIST = "the runtime's start options";

    private RuntimeGuard() {
    }

    /**
     * A security manager, which -Djava.security.manager installs before the
     * loader runs (up to release 23), can deny the loader its own archive,
     * the option variables and the start options before any of them is
     * judged, so it is refused first, for what it is.
     */
    @SuppressWarnings("removal")
    public static void checkSecurityManager() throws LoaderFailure {
        if (System.getSecurityManager() != null) {
            throw refused("a security manager is installed, which can withhold the start options from the loader"
                    + " (-Djava.security.manager installs one)");
        }
    }

    /**
     * The variables a runtime takes options from (facts.txt): HotSpot reads
     * the first two, the java launcher the third, where it also expands
     * @-files. (JDK_AOT_VM_OPTIONS reaches only the runtime that
     * -XX:AOTCacheOutput starts, which the loader refuses.)
     */
    public static void checkEnvironment() throws LoaderFailure {
        for (String variable : Facts.OPTION_VARIABLES) {
            String value = System.getenv(variable);
            if (value == null) {
                continue;
            }
            for (String option : split(value)) {
                if (option.startsWith("@")) {
                    throw refused(variable + " takes options from an @-file, which the loader cannot judge before"
                            + " the runtime reads it");
                }
                String refusal = AdmittedOptions.refusal(option);
                if (refusal != null) {
                    throw refused(variable + " sets " + refusal);
                }
            }
        }
    }

    /**
     * Starts the check of the runtime's start options, its flags and its
     * class path (which must be the archive alone); {@link StartOptions#await}
     * gives its verdict.
     */
    public static StartOptions checkStartOptions(File archive) {
        StartOptions check = new StartOptions(archive);
        check.thread.start();
        return check;
    }

    /** The verdict on the runtime's start options, from a thread of its own. */
    public static final class StartOptions implements Runnable {
        private final Thread thread = new Thread(this, "vrel start-option check");
        private final File archive;
        private volatile String reason;

        private StartOptions(File archive) {
            this.archive = archive;
            thread.setDaemon(true);
        }

        /**
         * Whatever else ends the check refuses the runtime: a verdict never
         * reached must not read as one that found nothing.
         */
        @Override
        public void run() {
            try {
                reason = judge();
            } catch (Throwable e) {
                reason = unreadable("start options", e);
            }
        }

        private String judge() {
            List<String> options;
            try {
                options = StartOptionSource.read();
            } catch (LinkageError e) {
                return isPresent("java.lang.management.ManagementFactory") ? unreadable("start options", e)
                        : lacks("java.management", "its start options");
            }
            for (String option : options) {
                String refusal = AdmittedOptions.refusal(AdmittedOptions.fromFlagsFile(option));
                if (refusal != null) {
                    return RUNTIME_LIST + " set " + refusal;
                }
            }
            String flags;
            try {
                flags = EffectiveFlags.refusal();
            } catch (LinkageError e) {
                return isPresent("com.sun.management.HotSpotDiagnosticMXBean") ? unreadable("flags", e)
                        : lacks("jdk.management", "its flags");
            }
            if (flags != null) {
                return flags;
            }
            return isArchiveAlone(System.getProperty("java.class.path")) ? null
                    : "the runtime's class path holds more than the archive, or another file in its place";
        }

        /** The launcher's -jar makes the archive the whole class path; nothing else may run beside the loader. */
        private boolean isArchiveAlone(String classPath) {
            if (classPath == null || classPath.indexOf(File.pathSeparatorChar) >= 0) {
                return false;
            }
            try {
                return new File(classPath).getCanonicalFile().equals(archive.getCanonicalFile());
            } catch (IOException e) {
                return false;
            }
        }

        /** Whether the verdict is in: {@link #await} would return at once. */
        public boolean isDone() {
            return !thread.isAlive();
        }

        public void await() throws LoaderFailure {
            Threads.join(thread);
            if (reason != null) {
                throw refused(reason);
            }
        }
    }

    /**
     * What stopped the runtime from showing the loader its start options or
     * flags: its own code failing, most often over a start option it reads
     * only then (a reflection setting it cannot parse, a java.home it cannot
     * find its files in), or a security manager.
     */
    private static String unreadable(String what, Throwable e) {
        return "cannot read the runtime's " + what + " (" + LoaderFailure.classesOf(e) + ")";
    }

    /** Whether the runtime has the class: a call that fails where its class is there failed for another reason. */
    private static boolean isPresent(String className) {
        try {
            Class.forName(className, false, ClassLoader.getSystemClassLoader());
            return true;
        } catch (ClassNotFoundException | LinkageError e) {
            return false;
        }
    }

    private static String lacks(String module, String what) {
        return "this Java runtime lacks the " + module + " module, without which the loader cannot read " + what
                + " (a private runtime must include java.management and jdk.management)";
    }

    /** Kept apart so that a runtime without java.management fails only here, on first use. */
    private static final class StartOptionSource {
        static List<String> read() {
            return java.lang.management.ManagementFactory.getRuntimeMXBean().getInputArguments();
        }
    }

    /**
     * What the guard says of an option a runtime image carries as its own
     * (jlink --add-options), which the runtime lists among its start
     * options: null when admitted, else the refusal's words for it. The
     * packer asks before it ships an image, so that a runtime refused at
     * every start is never shipped.
     */
    public static String imageOptionRefusal(String option) {
        return AdmittedOptions.refusal(option);
    }

    /**
     * Splits a variable as HotSpot does, at white space outside quotes, and
     * drops the quotes, so a quoted option is seen as the runtime sees it.
     * HotSpot splits a runtime image's own options (the jdk/internal/vm/options
     * resource of java.base) the same way.
     */
    public static List<String> split(String value) {
        List<String> options = new ArrayList<String>();
        StringBuilder option = new StringBuilder();
        boolean inOption = false;
        char quote = 0;
        for (int i = 0; i < value.length(); i++) {
            char c = value.charAt(i);
            if (quote != 0) {
                if (c == quote) {
                    quote = 0;
                } else {
                    option.append(c);
                }
            } else if (c == '\'' || c == '"') {
                quote = c;
                inOption = true;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\u000B') {
                if (inOption) {
                    options.add(option.toString());
                    option.setLength(0);
                    inOption = false;
                }
            } else {
                option.append(c);
                inOption = true;
            }
        }
        if (inOption) {
            options.add(option.toString());
        }
        return options;
    }

    private static LoaderFailure refused(String reason) {
        return new LoaderFailure(ExitCode.WATCHED, "refusing to run: " + reason);
    }
}
