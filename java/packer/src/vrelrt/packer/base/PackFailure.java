package vrelrt.packer.base;

/** A reason the packer stops, worded as the one line it prints; never carries key file content. */
public final class PackFailure extends Exception {
    private static final long serialVersionUID = 1L;

    /** Bad command line, as opposed to bad input files. */
    public static final int USAGE = 2;
    static final int INPUT = 1;

    public final int exitCode;

    public PackFailure(int exitCode, String message) {
        super(message);
        this.exitCode = exitCode;
    }

    public PackFailure(String message) {
        this(INPUT, message);
    }
}
