package vrelrt.packer;

/** A reason the packer stops, worded as the one line it prints; never carries key file content. */
final class PackFailure extends Exception {
    private static final long serialVersionUID = 1L;

    /** Bad command line, as opposed to bad input files. */
    static final int USAGE = 2;
    static final int INPUT = 1;

    final int exitCode;

    PackFailure(int exitCode, String message) {
        super(message);
        this.exitCode = exitCode;
    }

    PackFailure(String message) {
        this(INPUT, message);
    }
}
