package vrelrt.loader.base;

import java.security.GeneralSecurityException;

/**
 * A reason the loader refuses to go on, worded as the single line the user
 * sees. Messages are built from fixed text and archive entry names only, never
 * from a key block field.
 */
public final class LoaderFailure extends Exception {
    private static final long serialVersionUID = 1L;
    /** The runtime's chains are a few deep; a longer one, or one that loops, is cut there. */
    private static final int MOST_CAUSES = 8;

    private final int exitCode;

    public LoaderFailure(int exitCode, String message) {
        super(message);
        this.exitCode = exitCode;
    }

    public static LoaderFailure damaged(String what) {
        return new LoaderFailure(ExitCode.ARCHIVE_DAMAGED, "archive damaged: " + what);
    }

    /** The runtime has the transformation but not for this key or IV size. */
    public static LoaderFailure rejected(GeneralSecurityException e) {
        String reason = e.getMessage() == null ? "" : ": " + e.getMessage();
        return new LoaderFailure(ExitCode.CIPHER_UNAVAILABLE,
                "this Java runtime rejects the key size or IV size of the key block's cipher" + reason);
    }

    /**
     * The class of what was thrown, then of each cause under it: "a, from b,
     * from c". Never their messages, which may repeat a value the user set.
     */
    public static String classesOf(Throwable thrown) {
        StringBuilder text = new StringBuilder(thrown.getClass().getName());
        Throwable cause = thrown.getCause();
        for (int i = 0; cause != null && i < MOST_CAUSES; i++) {
            text.append(", from ").append(cause.getClass().getName());
            cause = cause.getCause();
        }
        return text.toString();
    }

    /**
     * Halts rather than exits: this may run inside class loading, where a
     * shutdown hook needing a class could deadlock, and once an entry is known to
     * be altered nothing more of the application should run anyway.
     */
    public void reportAndHalt() {
        System.err.println(getMessage());
        System.err.flush();
        Runtime.getRuntime().halt(exitCode);
    }
}
