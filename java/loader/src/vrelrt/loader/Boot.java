package vrelrt.loader;

import vrelrt.loader.base.LoaderFailure;
import vrelrt.loader.start.LaunchTraces;
import vrelrt.loader.start.MainClass;
import vrelrt.loader.start.StartFailure;
import vrelrt.loader.start.Startup;

/**
 * The archive's Main-Class. Opens the encrypted application inside this same
 * archive ({@link Startup}) and runs its main. Every refusal, and every
 * failure of the runtime's own code before the application's main
 * ({@link StartFailure}), is one line on standard error and an exit code
 * from {@link vrelrt.loader.base.ExitCode}; once the application runs, its exit code and
 * uncaught exceptions are its own, printed as under java -jar: main is
 * called through a method handle, whose frames the runtime hides, and this
 * class's own frame is cut from what escapes it.
 */
public final class Boot {
    private Boot() {
    }

    public static void main(String[] args) throws Throwable {
        MainClass application;
        try {
            application = Startup.open();
        } catch (LoaderFailure failure) {
            failure.reportAndHalt();
            return;
        } catch (RuntimeException | Error failure) {
            StartFailure.of(failure).reportAndHalt();
            return;
        }
        try {
            application.start().invokeExact(args);
        } catch (Throwable thrown) {
            throw LaunchTraces.withoutLoaderFrames(thrown);
        }
    }
}
