package vrelrt.loader;

/**
 * What the runtime's own code throws while the loader starts, before the
 * application's main, where the guard refused nothing: memory or threads
 * running out, or what a start option the guard admits makes the runtime
 * do. Said in one line by the classes of what was thrown, never their
 * messages, which may repeat an option's value.
 */
final class StartFailure {
    /** The runtime's chains are a few deep; a longer one, or one that loops, is cut there. */
    private static final int MOST_CAUSES = 8;

    private StartFailure() {
    }

    static LoaderFailure of(Throwable thrown) {
        return new LoaderFailure(ExitCode.RUNTIME_FAILED,
                "the Java runtime failed in its own code before the application started (" + described(thrown) + ")");
    }

    /** The class of what was thrown, then of each cause under it: "a, from b, from c". */
    static String described(Throwable thrown) {
        StringBuilder text = new StringBuilder(thrown.getClass().getName());
        Throwable cause = thrown.getCause();
        for (int i = 0; cause != null && i < MOST_CAUSES; i++) {
            text.append(", from ").append(cause.getClass().getName());
            cause = cause.getCause();
        }
        return text.toString();
    }
}
