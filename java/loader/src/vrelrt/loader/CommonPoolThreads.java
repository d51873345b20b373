package vrelrt.loader;

import java.util.concurrent.ForkJoinPool;
import java.util.concurrent.ForkJoinWorkerThread;

/**
 * The common pool's threads (parallel streams, CompletableFuture's async
 * methods) take the system class loader as their context loader, which from
 * a jar finds the application and from the archive finds only this loader.
 * The runtime makes them with the factory a system property names, read when
 * the pool is first used; this one makes the runtime's own threads and gives
 * each the application's loader.
 */
public final class CommonPoolThreads implements ForkJoinPool.ForkJoinWorkerThreadFactory {
    static final String PROPERTY = "java.util.concurrent.ForkJoinPool.common.threadFactory";
    private static volatile ClassLoader application;

    /** A factory named on the command line stays the one in use. */
    static void install(ClassLoader loader) {
        application = loader;
        if (System.getProperty(PROPERTY) == null) {
            System.setProperty(PROPERTY, CommonPoolThreads.class.getName());
        }
    }

    @Override
    public ForkJoinWorkerThread newThread(ForkJoinPool pool) {
        ForkJoinWorkerThread thread = ForkJoinPool.defaultForkJoinWorkerThreadFactory.newThread(pool);
        ClassLoader loader = application;
        if (loader != null) {
            thread.setContextClassLoader(loader);
        }
        return thread;
    }
}
