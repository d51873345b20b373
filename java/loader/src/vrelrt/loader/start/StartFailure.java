package vrelrt.loader.start;

import vrelrt.loader.base.ExitCode;
import vrelrt.loader.base.LoaderFailure;

/**
 * What the runtime's own code throws while the loader starts, before the
 * application's main, where the guard refused nothing: memory or threads
 * running out, or what a start option the guard admits makes the runtime
 * do. Said in one line by the classes of what was thrown, never their
 * messages, which may repeat an option's value.
 */
public final class StartFailure {
    private StartFailure() {
    }

    public static LoaderFailure of(Throwable thrown) {
        return new LoaderFailure(ExitCode.RUNTIME_FAILED,
                "the Java runtime failed in its own code before the application started (" + LoaderFailure.classesOf(thrown) + ")");
    }
}
