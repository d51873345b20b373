package vrelrt.loader;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.IdentityHashMap;
import java.util.List;
import java.util.Set;

/**
 * Stack traces as java -jar shows them. The runtime calls a jar's main
 * method from native code, so an uncaught exception's trace ends at main and
 * an exception of the main class's static initialiser has no frame below
 * it; the loader's Boot.main is cut from both. A class the application's
 * loader cannot find fails, as from a jar, with the frames of the runtime's
 * own application loader, which this loader observes once by asking it for
 * a class that does not exist.
 */
final class LaunchTraces {
    private static final String BOOT = Boot.class.getName();
    private static final String LOADER_PACKAGE = "vrelrt.loader.";
    /** The application loader's frames above ClassLoader.loadClass(String), and that frame. */
    private static volatile StackTraceElement[] applicationFrames;
    private static volatile StackTraceElement loadClassEntry;

    private LaunchTraces() {
    }

    /** A miss of the application's loader, with the runtime's loader's frames in place of this loader's. */
    static ClassNotFoundException asApplicationLoaders(ClassNotFoundException miss) {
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

    /** Cuts Boot's frames from the bottom of each trace in the chain, as if main had been called natively. */
    static Throwable withoutLoaderFrames(Throwable thrown) {
        for (Throwable each : chain(thrown)) {
            StackTraceElement[] trace = each.getStackTrace();
            int end = trace.length;
            while (end > 0 && trace[end - 1].getClassName().equals(BOOT)) {
                end--;
            }
            if (end < trace.length) {
                each.setStackTrace(Arrays.copyOf(trace, end));
            }
        }
        return thrown;
    }

    /**
     * What the main class's static initialiser threw, as when the runtime
     * initialises it from native code: an ExceptionInInitializerError made
     * there has no frames, and each trace in the chain ends at the
     * initialiser.
     */
    static Throwable fromInitialiser(Throwable thrown, String mainClass) {
        if (thrown instanceof ExceptionInInitializerError) {
            thrown.setStackTrace(new StackTraceElement[0]);
        }
        for (Throwable each : chain(thrown)) {
            StackTraceElement[] trace = each.getStackTrace();
            for (int i = trace.length - 1; i >= 0; i--) {
                if (trace[i].getClassName().equals(mainClass) && trace[i].getMethodName().equals("<clinit>")) {
                    if (onlyInitialisingFrames(trace, i + 1)) {
                        each.setStackTrace(Arrays.copyOf(trace, i + 1));
                    }
                    break;
                }
            }
        }
        return thrown;
    }

    private static boolean onlyInitialisingFrames(StackTraceElement[] trace, int from) {
        for (int i = from; i < trace.length; i++) {
            String name = trace[i].getClassName();
            if (!name.equals("java.lang.Class") && !name.startsWith(LOADER_PACKAGE)) {
                return false;
            }
        }
        return true;
    }

    /** The throwable, its causes and suppressed ones, each once. */
    private static List<Throwable> chain(Throwable thrown) {
        Set<Throwable> seen = Collections.newSetFromMap(new IdentityHashMap<Throwable, Boolean>());
        List<Throwable> order = new ArrayList<Throwable>();
        List<Throwable> pending = new ArrayList<Throwable>();
        pending.add(thrown);
        while (!pending.isEmpty()) {
            Throwable next = pending.remove(pending.size() - 1);
            if (next == null || !seen.add(next)) {
                continue;
            }
            order.add(next);
            pending.add(next.getCause());
            pending.addAll(Arrays.asList(next.getSuppressed()));
        }
        return order;
    }

    private static void observeApplicationLoader() {
        if (applicationFrames != null) {
            return;
        }
        synchronized (LaunchTraces.class) {
            if (applicationFrames == null) {
                StackTraceElement[] trace = missOfTheApplicationLoader();
                int own = 0;
                while (own < trace.length && !trace[own].getClassName().equals(LaunchTraces.class.getName())) {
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
            ClassLoader.getSystemClassLoader().loadClass(LaunchTraces.class.getName() + "$Absent");
        } catch (ClassNotFoundException expected) {
            return expected.getStackTrace();
        }
        return new StackTraceElement[0];
    }
}
