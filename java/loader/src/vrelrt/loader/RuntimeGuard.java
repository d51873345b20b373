package vrelrt.loader;

import java.util.ArrayList;
import java.util.List;

/**
 * Refuses a runtime set up to watch the application: one that loads a Java or
 * native agent, puts classes of its own before the runtime's or the loader's,
 * opens remote management, listens for a debugger, writes its loaded classes
 * or heap to a file or hands them to a command, or leaves the attach
 * mechanism on (the launcher starts the runtime with
 * -XX:+DisableAttachMechanism). The variables a runtime takes options from
 * reach it from whoever starts the launcher, so they are read first, before
 * the key block. The runtime's own account of its
 * start options needs java.management, whose start-up costs tens of
 * milliseconds; it runs on a thread of its own beside key derivation and is
 * awaited before the first decryption. A runtime without that module still
 * gets the check of the variables. Messages name the variable and the reason,
 * never the variable's value.
 */
final class RuntimeGuard {
    /** Read by HotSpot itself (the first two) and by the java launcher (the third). */
    private static final String[] OPTION_VARIABLES = {"JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS", "JDK_JAVA_OPTIONS"};
    private static final String ATTACH_FLAG = "DisableAttachMechanism";

    private RuntimeGuard() {
    }

    static void checkEnvironment() throws LoaderFailure {
        for (String variable : OPTION_VARIABLES) {
            String value = System.getenv(variable);
            if (value == null) {
                continue;
            }
            for (String option : split(value)) {
                String reason = watcher(option);
                if (reason == null && (option.equals("-XX:-" + ATTACH_FLAG))) {
                    reason = "switches the attach guard off";
                }
                if (reason == null && hidesOptions(option)) {
                    reason = "takes options from a file the loader cannot check";
                }
                if (reason != null) {
                    throw refused(variable + " " + reason);
                }
            }
        }
    }

    /** Starts the check of the runtime's start options; {@link StartOptions#await} gives its verdict. */
    static StartOptions checkStartOptions() {
        StartOptions check = new StartOptions();
        check.thread.start();
        return check;
    }

    /**
     * The verdict on the runtime's start options, from a thread of its own.
     * The runtime lists options in the order it applied them, those of a
     * -XX:Flags file first and without their "-XX:", so for the attach flag
     * the last word counts.
     */
    static final class StartOptions implements Runnable {
        private final Thread thread = new Thread(this, "vrel start-option check");
        private volatile String reason;

        private StartOptions() {
            thread.setDaemon(true);
        }

        /**
         * Whatever else ends the check refuses the runtime: a verdict never
         * reached must not read as one that found nothing.
         */
        @Override
        public void run() {
            try {
                judge();
            } catch (Throwable e) {
                reason = "cannot read the runtime's start options (" + e.getClass().getName() + ")";
            }
        }

        private void judge() {
            List<String> options = StartOptionSource.read();
            if (options == null) {
                return;
            }
            boolean attachGuarded = false;
            for (String option : options) {
                String watcher = watcher(option);
                if (watcher != null) {
                    reason = "the runtime " + watcher;
                    return;
                }
                String flag = option.startsWith("-XX:") ? option.substring(4) : option;
                if (flag.equals("+" + ATTACH_FLAG) || flag.equals("-" + ATTACH_FLAG)) {
                    attachGuarded = flag.charAt(0) == '+';
                }
            }
            if (!attachGuarded) {
                reason = "the runtime's attach mechanism is on (no -XX:+" + ATTACH_FLAG + " in effect)";
            }
        }

        void await() throws LoaderFailure {
            boolean interrupted = false;
            while (thread.isAlive()) {
                try {
                    thread.join();
                } catch (InterruptedException e) {
                    interrupted = true;
                }
            }
            if (interrupted) {
                Thread.currentThread().interrupt();
            }
            if (reason != null) {
                throw refused(reason);
            }
        }
    }

    /** Kept apart so that a runtime without java.management fails only here, on first use. */
    private static final class StartOptionSource {
        /** The runtime's start options, or null where it has no java.management. */
        static List<String> read() {
            try {
                return java.lang.management.ManagementFactory.getRuntimeMXBean().getInputArguments();
            } catch (LinkageError noManagement) {
                return null;
            }
        }
    }

    /** What the option sets watching, worded to follow the subject; null if nothing. */
    private static String watcher(String option) {
        if (option.startsWith("-agentlib:jdwp") || option.startsWith("-Xrunjdwp") || option.equals("-Xdebug")
                || (option.startsWith("-agentpath:") && option.contains("jdwp"))) {
            return "starts a debugger transport";
        }
        if (option.startsWith("-javaagent:")) {
            return "loads a Java agent";
        }
        if (option.startsWith("-agentlib:") || option.startsWith("-agentpath:") || option.startsWith("-Xrun")) {
            return "loads a native agent";
        }
        // Classes of its own in place of the runtime's cipher or of this
        // loader see every decrypted byte, as an agent would.
        if (option.startsWith("--patch-module") || option.startsWith("-Xbootclasspath")) {
            return "puts classes of its own before the runtime's or the loader's";
        }
        if (option.startsWith("-Dcom.sun.management.jmxremote")) {
            return "opens remote management, which can dump the heap";
        }
        // The runtime lists the options of a -XX:Flags file without their "-XX:".
        String flag = option.startsWith("-XX:") ? option.substring(4) : option;
        // A dynamic class archive takes classes of every loader, decrypted,
        // as the runtime exits; a heap dump holds the key.
        if (flag.startsWith("ArchiveClassesAtExit=") || flag.equals("+DynamicDumpSharedSpaces")
                || flag.equals("+AutoCreateSharedArchive") || flag.equals("+HeapDumpOnOutOfMemoryError")) {
            return "writes the loaded classes or the heap to a file";
        }
        // Such a command can read the whole heap of the failing runtime.
        if (flag.startsWith("OnError=") || flag.startsWith("OnOutOfMemoryError=")) {
            return "runs a command on a crash or when memory runs out";
        }
        return null;
    }

    /** Options read from files a runtime without java.management gives the loader no view of. */
    private static boolean hidesOptions(String option) {
        return option.startsWith("-XX:Flags=") || option.startsWith("-XX:VMOptionsFile=") || option.startsWith("@");
    }

    /**
     * Splits a variable as HotSpot does, at white space outside quotes, and
     * drops the quotes, so a quoted option is seen as the runtime sees it.
     */
    static List<String> split(String value) {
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
