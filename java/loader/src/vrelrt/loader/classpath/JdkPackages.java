package vrelrt.loader.classpath;

import java.lang.reflect.Method;
import java.util.Collection;
import java.util.HashSet;
import java.util.Set;
import vrelrt.loader.base.Threads;

/**
 * The packages of the runtime's own modules, which are all the platform
 * loader can ever find a class in (Java 9 on). The runtime's application
 * loader asks its parents only for those and looks up every other name on
 * the class path at once; a loader that asked its parent first for every
 * name would have it build and throw a ClassNotFoundException for each of
 * the application's classes. Java 8 has no modules, and there every name
 * goes to the parent first. Listing the packages takes a few milliseconds of
 * reflection, so it runs on a thread of its own from the loader's start and
 * is awaited when the application's first class is looked up.
 */
public final class JdkPackages implements Runnable {
    private static final JdkPackages RUNTIME = new JdkPackages();

    private final Thread thread = new Thread(this, "vrel module packages");
    /** Null on Java 8, or if the runtime would not say: ask the parent for everything. */
    private volatile Set<String> packages;
    private volatile boolean known;

    private JdkPackages() {
        thread.setDaemon(true);
    }

    public static void startListing() {
        RUNTIME.thread.start();
    }

    /** Whether the platform loader (or the boot loader behind it) might define the class. */
    static boolean mayHold(String className) {
        Set<String> packages = RUNTIME.await();
        if (packages == null) {
            return true;
        }
        int dot = className.lastIndexOf('.');
        return dot > 0 && packages.contains(className.substring(0, dot));
    }

    @Override
    public void run() {
        try {
            packages = bootLayerPackages();
        } catch (ReflectiveOperationException | RuntimeException | LinkageError e) {
            packages = null;
        } finally {
            known = true;
        }
    }

    private Set<String> await() {
        Threads.join(thread);
        if (!known) {
            // Not started: the list is made here instead.
            run();
        }
        return packages;
    }

    private static Set<String> bootLayerPackages() throws ReflectiveOperationException {
        Class<?> layer;
        try {
            layer = Class.forName("java.lang.ModuleLayer");
        } catch (ClassNotFoundException java8) {
            return null;
        }
        Method getPackages = Class.forName("java.lang.Module").getMethod("getPackages");
        Object boot = layer.getMethod("boot").invoke(null);
        Set<String> packages = new HashSet<String>();
        for (Object module : (Collection<?>) layer.getMethod("modules").invoke(boot)) {
            for (Object name : (Collection<?>) getPackages.invoke(module)) {
                packages.add((String) name);
            }
        }
        return packages;
    }
}
