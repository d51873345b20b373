package vrelrt.loader.base;

import java.security.GeneralSecurityException;

/**
 * A reason the loader refuses to go on, worded as the single line the user
 * sees. Messages are built from fixed text and archive entry names only, never
 * from a key block field.
 */
public final class LoaderFailure extends Exception {
    private static final long serialVersionUID = 1L;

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
