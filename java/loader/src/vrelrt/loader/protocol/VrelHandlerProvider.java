package vrelrt.loader.protocol;

import java.net.URLStreamHandler;
import java.net.spi.URLStreamHandlerProvider;
import java.util.Iterator;
import java.util.ServiceConfigurationError;
import java.util.ServiceLoader;

/**
 * How a Java 9 or later runtime finds the application's own URL handlers:
 * the archive's plain META-INF/services entry names this class, and the
 * runtime asks it, through the system class loader, for every protocol it
 * has no handler for yet. Those handlers (the application's
 * URLStreamHandlerProvider services, then the PACKAGE.PROTOCOL.Handler
 * classes of the packages java.protocol.handler.pkgs lists) sit in its
 * sealed entries, which the system class loader cannot see, so they are
 * asked here, through the application's loader, in the order the runtime
 * would have asked them. Where the application's loader is the system class
 * loader, the runtime asks the application's own handlers through it, and
 * this provider is never listed. Built apart from the rest of the loader:
 * the class it extends exists only from Java 9, and no Java 8 runtime ever
 * loads this one.
 */
public final class VrelHandlerProvider extends URLStreamHandlerProvider {
    @Override
    public URLStreamHandler createURLStreamHandler(String protocol) {
        ClassLoader application = SealedJarRegistry.applicationLoader();
        if (application == null) {
            return null;
        }
        URLStreamHandler handler = fromProviders(protocol, application);
        return handler != null ? handler : fromHandlerPackages(protocol, application);
    }

    private static URLStreamHandler fromProviders(String protocol, ClassLoader application) {
        Iterator<URLStreamHandlerProvider> providers =
                ServiceLoader.load(URLStreamHandlerProvider.class, application).iterator();
        while (true) {
            try {
                if (!providers.hasNext()) {
                    return null;
                }
                URLStreamHandler handler = providers.next().createURLStreamHandler(protocol);
                if (handler != null) {
                    return handler;
                }
            } catch (ServiceConfigurationError skipped) {
                // The runtime passes over a provider it cannot make, too.
            }
        }
    }

    private static URLStreamHandler fromHandlerPackages(String protocol, ClassLoader application) {
        for (String pkg : System.getProperty("java.protocol.handler.pkgs", "").split("\\|")) {
            String name = pkg.trim() + "." + protocol + ".Handler";
            if (pkg.trim().isEmpty() || name.startsWith("vrelrt.loader.")) {
                continue;
            }
            try {
                Object handler = Class.forName(name, true, application).getConstructor().newInstance();
                if (handler instanceof URLStreamHandler) {
                    return (URLStreamHandler) handler;
                }
            } catch (ReflectiveOperationException | LinkageError | RuntimeException notThere) {
                // The runtime tries the next package as well.
            }
        }
        return null;
    }
}
