package vrelrt.loader.start;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashSet;
import java.util.IdentityHashMap;
import java.util.List;
import java.util.Set;
import vrelrt.loader.format.ArchiveLayout;

/**
 * Stack traces as java -jar shows them. The runtime calls a jar's main
 * method from native code, so an uncaught exception's trace ends at main and
 * an exception of the main class's static initialiser has no frame below
 * it, nor below the initialiser of a superclass that the runtime initialises
 * first; the loader's Boot.main is cut from all of them.
 */
public final class LaunchTraces {
    private static final String BOOT = ArchiveLayout.LOADER_MAIN_CLASS;
    private static final String LOADER_PACKAGE = "vrelrt.loader.";

    private LaunchTraces() {
    }

    /** Cuts Boot's frames from the bottom of each trace in the chain, as if main had been called natively. */
    public static Throwable withoutLoaderFrames(Throwable thrown) {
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
     * What initialising the main class threw, as when the runtime
     * initialises it from native code: an ExceptionInInitializerError made
     * there has no frames, and each trace in the chain ends at the static
     * initialiser that failed, the main class's or one of its supertypes',
     * which the runtime initialises first.
     */
    static Throwable fromInitialiser(Throwable thrown, Class<?> mainClass) {
        if (thrown instanceof ExceptionInInitializerError) {
            thrown.setStackTrace(new StackTraceElement[0]);
        }
        Set<String> initialised = supertypes(mainClass);
        for (Throwable each : chain(thrown)) {
            StackTraceElement[] trace = each.getStackTrace();
            for (int i = trace.length - 1; i >= 0; i--) {
                if (initialised.contains(trace[i].getClassName()) && trace[i].getMethodName().equals("<clinit>")) {
                    if (onlyInitialisingFrames(trace, i + 1)) {
                        each.setStackTrace(Arrays.copyOf(trace, i + 1));
                    }
                    break;
                }
            }
        }
        return thrown;
    }

    /** The names of the class, its superclasses and every interface they extend or implement. */
    private static Set<String> supertypes(Class<?> type) {
        Set<String> names = new HashSet<String>();
        List<Class<?>> pending = new ArrayList<Class<?>>();
        pending.add(type);
        while (!pending.isEmpty()) {
            Class<?> next = pending.remove(pending.size() - 1);
            if (next == null || !names.add(next.getName())) {
                continue;
            }
            pending.add(next.getSuperclass());
            pending.addAll(Arrays.asList(next.getInterfaces()));
        }
        return names;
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
}
