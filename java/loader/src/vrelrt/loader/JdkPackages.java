package vrelrt.loader;

import java.util.Collection;
import java.util.HashSet;
import java.util.Set;

/**
 * The packages of the runtime's own modules, which are all the platform
 * loader can ever find a class in (Java 9 on). The runtime's application
 * loader asks its parents only for those and looks up every other name on
 * the class path at once; a loader that asked its parent first for every
 * name would have it build and throw a ClassNotFoundException for each of
 * the application's classes, which for an application that probes for
 * classes by the thousand costs a good part of its start. Java 8 has no
 * modules, and there every name goes to the parent first.
 */
final class JdkPackages {
    /** Null on Java 8: ask the parent for everything. */
    private static final Set<String> PACKAGES = bootLayerPackages();

    private JdkPackages() {
    }

    /** Whether the platform loader (or the boot loader behind it) might define the class. */
    static boolean mayHold(String className) {
        if (PACKAGES == null) {
            return true;
        }
        int dot = className.lastIndexOf('.');
        return dot > 0 && PACKAGES.contains(className.substring(0, dot));
    }

    private static Set<String> bootLayerPackages() {
        try {
            Class<?> layer = Class.forName("java.lang.ModuleLayer");
            Object boot = layer.getMethod("boot").invoke(null);
            Collection<?> modules = (Collection<?>) layer.getMethod("modules").invoke(boot);
            Set<String> packages = new HashSet<String>();
            for (Object module : modules) {
                for (Object name : (Collection<?>) module.getClass().getMethod("getPackages").invoke(module)) {
                    packages.add((String) name);
                }
            }
            return packages;
        } catch (ReflectiveOperationException | RuntimeException e) {
            return null;
        }
    }
}
