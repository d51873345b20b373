package vrelrt.packer.base;

import java.io.PrintStream;

/**
 * Where a packer run's lines go: the process's own streams for a command
 * line, the caller's for a run through {@link vrelrt.packer.VrelPack}. The
 * streams belong to the thread that runs the packer and are inherited by the
 * threads it makes, so the stop hook a run registers reports to that run's
 * caller, and runs on other threads keep their own.
 */
public final class Output {
    private static final InheritableThreadLocal<PrintStream[]> STREAMS = new InheritableThreadLocal<PrintStream[]>();

    private Output() {
    }

    /** The streams of this thread's run until the scope is closed. */
    public static Scope to(PrintStream out, PrintStream err) {
        Scope scope = new Scope(STREAMS.get());
        STREAMS.set(new PrintStream[] {out, err});
        return scope;
    }

    /** Results: the digests, the paths written, what --help and --version print. */
    public static PrintStream out() {
        PrintStream[] streams = STREAMS.get();
        return streams == null ? System.out : streams[0];
    }

    /** Failures and warnings, through {@link Report}. */
    static PrintStream err() {
        PrintStream[] streams = STREAMS.get();
        return streams == null ? System.err : streams[1];
    }

    /** Gives the thread back the streams it had before. */
    public static final class Scope implements AutoCloseable {
        private final PrintStream[] before;

        private Scope(PrintStream[] before) {
            this.before = before;
        }

        @Override
        public void close() {
            out().flush();
            err().flush();
            if (before == null) {
                STREAMS.remove();
            } else {
                STREAMS.set(before);
            }
        }
    }
}
