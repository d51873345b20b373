package vrelrt.loader;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.Arrays;

/**
 * The archive's Main-Class. Opens the encrypted application inside this same
 * archive ({@link Startup}) and runs its main. Every
 * refusal is one line on standard error and an exit code from
 * {@link ExitCode}; once the application runs, its exit code and uncaught
 * exceptions are its own, as under java -jar.
 */
public final class Boot {
    private Boot() {
    }

    public static void main(String[] args) throws Throwable {
        Method main;
        try {
            main = Startup.open();
        } catch (LoaderFailure failure) {
            failure.reportAndHalt();
            return;
        }
        try {
            main.invoke(null, (Object) args);
        } catch (InvocationTargetException e) {
            throw withoutLoaderFrames(e.getCause(), main.getDeclaringClass().getName());
        }
    }

    /**
     * Cuts the reflective call and this class from the trace, so an uncaught
     * application exception prints as it would under a plain java -jar.
     */
    private static Throwable withoutLoaderFrames(Throwable thrown, String mainClassName) {
        StackTraceElement[] trace = thrown.getStackTrace();
        for (int i = trace.length - 1; i >= 0; i--) {
            if (trace[i].getClassName().equals(mainClassName) && trace[i].getMethodName().equals("main")) {
                thrown.setStackTrace(Arrays.copyOf(trace, i + 1));
                break;
            }
        }
        return thrown;
    }
}
