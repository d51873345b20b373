package vrelrt.loader.classpath;

import java.util.Arrays;

/**
 * A class the application's loader cannot find fails, as from a jar, with
 * the frames of the runtime's own application loader above ClassLoader's,
 * which this class observes once by asking that loader for a class that does
 * not exist: the loader that loaded this class, which is the system class
 * loader unless the application's loader is.
 */
final class ApplicationLoaderFrames {
    /** The application loader's frames above ClassLoader.loadClass(String), and that frame. */
    private static volatile StackTraceElement[] applicationFrames;
    private static volatile StackTraceElement loadClassEntry;

    private ApplicationLoaderFrames() {
    }

    /** A miss of the application's loader, with the runtime's loader's frames in place of this loader's. */
    static ClassNotFoundException onMiss(ClassNotFoundException miss) {
        observeApplicationLoader();
        StackTraceElement entry = loadClassEntry;
        if (entry == null) {
            return miss;
        }
        StackTraceElement[] trace = miss.getStackTrace();
        for (int i = 0; i < trace.length; i++) {
            if (trace[i].equals(entry)) {
                StackTraceElement[] frames = applicationFrames;
                StackTraceElement[] rewritten = Arrays.copyOf(frames, frames.length + trace.length - i);
                System.arraycopy(trace, i, rewritten, frames.length, trace.length - i);
                miss.setStackTrace(rewritten);
                break;
            }
        }
        return miss;
    }

    private static void observeApplicationLoader() {
        if (applicationFrames != null) {
            return;
        }
        synchronized (ApplicationLoaderFrames.class) {
            if (applicationFrames == null) {
                StackTraceElement[] trace = missOfTheApplicationLoader();
                String self = ApplicationLoaderFrames.class.getName();
                int own = 0;
                while (own < trace.length && !trace[own].getClassName().equals(self)) {
                    own++;
                }
                if (own > 0 && own < trace.length) {
                    loadClassEntry = trace[own - 1];
                    applicationFrames = Arrays.copyOf(trace, own - 1);
                } else {
                    applicationFrames = new StackTraceElement[0];
                }
            }
        }
    }

    private static StackTraceElement[] missOfTheApplicationLoader() {
        try {
            ClassLoader runtimeLoader = ApplicationLoaderFrames.class.getClassLoader();
            runtimeLoader.loadClass(ApplicationLoaderFrames.class.getName() + "$Absent");
        } catch (ClassNotFoundException expected) {
            return expected.getStackTrace();
        }
        return new StackTraceElement[0];
    }
}
