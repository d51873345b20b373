package vrelrt.packer.base;

/**
 * The packer's lines on standard error (the run's, see {@link Output}). Once a stop has been reported,
 * nothing follows it: the main thread may still be failing on the files the
 * stop removed, and the user is owed one line, not two.
 */
public final class Report {
    private static final Object LOCK = new Object();
    private static boolean stopped;

    private Report() {
    }

    public static void line(String text) {
        synchronized (LOCK) {
            if (!stopped) {
                Output.err().println("packer: " + text);
            }
        }
    }

    public static void stopped(String text) {
        synchronized (LOCK) {
            if (!stopped) {
                Output.err().println("packer: " + text);
                stopped = true;
            }
        }
    }
}
