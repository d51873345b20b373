package vrelrt.loader;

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
            // Named here, not in a static field, so that this thread resolves them.
            Class<?>[] afterVerdict = {
                AdmittedOptions.class, TuningFlags.class, OptionValue.class, WatchedFlags.class,
                EffectiveFlags.class, JavaRelease.class, MessageDigest.class, ClassPath.class,
                ClassPathElement.class, ClassPathElement.Found.class, FolderElement.class, PlainJarElement.class,
                SealedElement.class, SignerSets.class, PathCodec.class, SealedJars.class,
                SealedJarConnection.class, SealedJarFile.class, SealedJarEntry.class, JarEntryUrl.class,
                EntryTime.class, RuntimeJarUrls.class, CommonPoolThreads.class, MainClass.class,
            };
            for (Class<?> type : afterVerdict) {
                Class.forName(type.getName(), true, type.getClassLoader());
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
