package vrelrt.loader.start;

import java.io.File;
import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;
import java.security.MessageDigest;

/**
 * Readies, on a thread of its own from the loader's first moment, what the
 * start needs once the verdict is in, so that the main thread does not
 * stop for it then: the loader's own classes of the steps after the verdict
 * (each read and verified from the archive, a fraction of a millisecond
 * apiece, some twenty in all), the guard's tables (built here while the
 * guard's thread still waits for the runtime's management), the runtime's
 * classes behind a class's code source, and the method handle shape that
 * calls an application's main. It reads neither the key block nor a sealed
 * entry, and whatever fails here costs only its time: each step loads what
 * it needs itself.
 */
final class Preload implements Runnable {
    /**
     * By name, as most are their package's own; a name that no longer names
     * a class costs only the time the start then takes to load it itself.
     */
    static final String[] AFTER_VERDICT = {
        "vrelrt.loader.guard.AdmittedOptions", "vrelrt.loader.guard.TuningFlags", "vrelrt.loader.guard.OptionValue",
        "vrelrt.loader.guard.WatchedFlags", "vrelrt.loader.guard.EffectiveFlags", "vrelrt.loader.base.JavaRelease",
        "java.security.MessageDigest", "vrelrt.loader.key.KeyBlock", "vrelrt.loader.key.KeyLines",
        "vrelrt.loader.classpath.ClassPath", "vrelrt.loader.classpath.ClassPathElement",
        "vrelrt.loader.classpath.ClassPathElement$Found", "vrelrt.loader.classpath.SealedJarElement",
        "vrelrt.loader.classpath.FolderElement", "vrelrt.loader.classpath.PlainJarElement",
        "vrelrt.loader.jar.SealedJar", "vrelrt.loader.jar.Versions", "vrelrt.loader.jar.SignerSets",
        "vrelrt.loader.protocol.PathCodec", "vrelrt.loader.protocol.SealedJarRegistry",
        "vrelrt.loader.protocol.SealedJarConnection", "vrelrt.loader.protocol.JarFileView",
        "vrelrt.loader.protocol.JarFileViewEntry", "vrelrt.loader.protocol.JarUrl",
        "vrelrt.loader.format.EntryTime", "vrelrt.loader.protocol.RuntimeJarUrls",
        "vrelrt.loader.start.CommonPoolThreads", "vrelrt.loader.start.MainClass",
    };

    private final File archive;

    private Preload(File archive) {
        this.archive = archive;
    }

    static void start(File archive) {
        Thread thread = new Thread(new Preload(archive), "vrel preload");
        thread.setDaemon(true);
        thread.start();
    }

    @Override
    public void run() {
        try {
            ClassLoader loader = Preload.class.getClassLoader();
            for (String name : AFTER_VERDICT) {
                Class.forName(name, true, loader);
            }
            // What the application loader asks of each code source: its permission.
            archive.toURI().toURL().openConnection().getPermission();
            MethodHandle main = MethodHandles.lookup().findStatic(Preload.class, "shapedAsMain",
                    MethodType.methodType(void.class, String[].class));
            main.invokeExact(new String[0]);
        } catch (Throwable e) {
            // Nothing is lost: the start loads it when it comes to it.
        }
    }

    private static void shapedAsMain(String[] args) {
    }
}
