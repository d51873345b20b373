package vrelrt.packer.base;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * The packer's lines on standard error, and its results on standard output
 * (the run's, see {@link Output}).
 * Errors and warnings are always said; --quiet leaves out the rest, and
 * --verbose adds details. A progress line, shown on a terminal only, is
 * rewritten in place and cleared before any other line. Once a stop has
 * been reported, nothing follows it: the main thread may still be failing
 * on the files the stop removed, and the user is owed one line, not two.
 */
public final class Report {
    /** How much a run says: --quiet, neither, --verbose. */
    public enum Level { QUIET, NORMAL, VERBOSE }

    /** A progress line is cut here so that it never wraps on a terminal of 80 columns. */
    private static final int PROGRESS_WIDTH = 79;
    private static final Object LOCK = new Object();
    private static final List<String> WARNINGS = new ArrayList<String>();
    private static boolean stopped;
    private static Level level = Level.NORMAL;
    /** The length of the progress line on the terminal; 0 when none stands there. */
    private static int progressShown;

    private Report() {
    }

    /** A run begins: it says as much as chosen, and has warned of nothing yet. */
    public static void begin(Level chosen) {
        synchronized (LOCK) {
            level = chosen;
            WARNINGS.clear();
        }
    }

    /** An error, or the reason the run ends: always said. */
    public static void line(String text) {
        synchronized (LOCK) {
            say(text);
        }
    }

    /** A warning, always said and kept for the summary. */
    public static void warning(String text) {
        synchronized (LOCK) {
            WARNINGS.add(text);
            say("warning: " + text);
        }
    }

    /** What the run did, said unless --quiet. */
    public static void info(String text) {
        synchronized (LOCK) {
            if (level != Level.QUIET) {
                say(text);
            }
        }
    }

    /** A detail said only with --verbose. */
    public static void detail(String text) {
        synchronized (LOCK) {
            if (level == Level.VERBOSE) {
                say(text);
            }
        }
    }

    /** A result on standard output (the digests, the exe's path), unless --quiet. */
    public static void result(String text) {
        synchronized (LOCK) {
            if (level != Level.QUIET && !stopped) {
                clearProgress();
                Output.out().println(text);
            }
        }
    }

    /** Whether progress is shown at all: on a terminal, unless --quiet. */
    public static boolean showsProgress() {
        synchronized (LOCK) {
            // A caller's streams (a run through VrelPack) are no terminal, whatever the process has.
            return level != Level.QUIET && Output.err() == System.err && Terminal.attached();
        }
    }

    /** The progress line, in place of the one before it. */
    public static void progress(String text) {
        synchronized (LOCK) {
            if (stopped || !showsProgress()) {
                return;
            }
            String shown = "packer: " + text;
            if (shown.length() > PROGRESS_WIDTH) {
                shown = shown.substring(0, PROGRESS_WIDTH);
            }
            StringBuilder line = new StringBuilder("\r").append(shown);
            for (int i = shown.length(); i < progressShown; i++) {
                line.append(' ');
            }
            Output.err().print(line);
            Output.err().flush();
            progressShown = shown.length();
        }
    }

    /** The progress line taken off the terminal, once the work it counted is done. */
    public static void endProgress() {
        synchronized (LOCK) {
            clearProgress();
        }
    }

    /** The warnings said so far, in order. */
    public static List<String> warnings() {
        synchronized (LOCK) {
            return Collections.unmodifiableList(new ArrayList<String>(WARNINGS));
        }
    }

    public static void stopped(String text) {
        synchronized (LOCK) {
            if (!stopped) {
                say(text);
                stopped = true;
            }
        }
    }

    private static void say(String text) {
        if (!stopped) {
            clearProgress();
            Output.err().println("packer: " + text);
        }
    }

    private static void clearProgress() {
        if (progressShown > 0) {
            StringBuilder blank = new StringBuilder("\r");
            for (int i = 0; i < progressShown; i++) {
                blank.append(' ');
            }
            Output.err().print(blank.append('\r'));
            Output.err().flush();
            progressShown = 0;
        }
    }
}
