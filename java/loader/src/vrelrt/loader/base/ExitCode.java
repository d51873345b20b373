package vrelrt.loader.base;

/**
 * Exit codes of the loader's own failures. 1 stays the JVM's code for an
 * uncaught application exception and the java launcher's for a main class it
 * cannot start, and 2 is left free, so a caller can tell the loader refusing
 * from the application failing.
 */
public final class ExitCode {
    /** The main class cannot be loaded or has no usable main: what java -jar exits with then. */
    public static final int LAUNCH_ERROR = 1;
    /** Standard input was not exactly four lines ended by CR LF, then end of input, or a field breaks the key rule. */
    public static final int MALFORMED_KEY_BLOCK = 3;
    /** The runtime has no such cipher transformation, or it rejects the key or IV size. */
    public static final int CIPHER_UNAVAILABLE = 4;
    /** The password (or the other cipher settings) is not the one the archive was packed with. */
    public static final int WRONG_PASSWORD = 5;
    /** The archive is missing, unreadable, an entry failed its integrity check, or no memory was left to open one. */
    public static final int ARCHIVE_DAMAGED = 6;
    /**
     * The runtime's own code failed under the loader's start, before the application's main, and the guard refused
     * nothing: memory or threads ran out, or a start option it admits made the runtime throw. Not 1, which would
     * read as the application failing, nor 8, which says the loader refused the runtime.
     */
    public static final int RUNTIME_FAILED = 7;
    /**
     * The runtime has a start option the loader does not admit or a flag that would expose the application, it
     * cannot show the loader either (its management fails, or a security manager is installed), or its security
     * configuration has lost its own providers.
     */
    public static final int WATCHED = 8;

    private ExitCode() {
    }
}
