package vrelrt.loader.classpath;

/**
 * ImageIO caches what it reads from a stream, and what it writes to one, in
 * a file of the temporary folder (FileCacheImageInputStream and
 * ...OutputStream, imageio*.tmp) unless its cache is off, when it keeps the
 * bytes in memory instead; for a sealed image that file would hold the
 * image decrypted, and a folder that refuses deletion keeps it. So the
 * loader turns the cache off, once, at the one moment that costs nothing to
 * an application that never uses ImageIO and leaves an application's own
 * choice standing: ImageIO's static initialiser creates its registry, which
 * looks up the application's plugins through the thread's context loader
 * (ServiceLoader, one META-INF/services/javax.imageio.spi.* name per
 * category), and that lookup reaches the application's loader. Inside that
 * initialiser no ImageIO method of the application has run yet, so an
 * application that calls ImageIO.setUseCache(true) does so after this and
 * keeps the cache. Any other such lookup is left alone: ImageIO.scanForPlugins
 * (the application may have chosen by then), or the registry created by
 * IIORegistry.getDefaultInstance before ImageIO, where initialising ImageIO
 * from inside the registry's constructor would give ImageIO a second
 * registry.
 */
final class ImageIoCache {
    /** A compile-time constant, so that checking a name against it loads nothing. */
    static final String PLUGIN_SERVICES = "META-INF/services/javax.imageio.spi.";
    private static volatile boolean turnedOff;

    private ImageIoCache() {
    }

    /** Called for a lookup of a name under PLUGIN_SERVICES. */
    static void onPluginLookup() {
        if (turnedOff || !insideImageIoInitialiser()) {
            return;
        }
        turnedOff = true;
        Off.apply();
    }

    private static boolean insideImageIoInitialiser() {
        for (StackTraceElement frame : new Throwable().getStackTrace()) {
            if ("<clinit>".equals(frame.getMethodName()) && "javax.imageio.ImageIO".equals(frame.getClassName())) {
                return true;
            }
        }
        return false;
    }

    /**
     * The loader's only reference to javax.imageio, in a class of its own:
     * it is linked only when ImageIO is being initialised, so the loader
     * runs on a runtime without java.desktop. ImageIO's initialiser is on
     * this thread's stack, so this call does not wait for it.
     */
    private static final class Off {
        static void apply() {
            javax.imageio.ImageIO.setUseCache(false);
        }
    }
}
