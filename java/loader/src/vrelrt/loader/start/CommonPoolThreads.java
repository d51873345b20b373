package vrelrt.loader.start;

import java.util.concurrent.ForkJoinPool;
import java.util.concurrent.ForkJoinWorkerThread;

/**
 * The common pool's threads (parallel streams, CompletableFuture's async
 * methods) take the system class loader as their context loader, which from
 * a jar finds the application and from the archive finds only this loader.
 * The runtime makes them with the factory a system property names, read when
 * the pool is first used; this one makes the runtime's own threads and gives
 * each the application's loader. Later runtimes make the common pool's
 * threads innocuous: such a thread puts the system class loader back after
 * each task. There the pool gets threads of the plain kind instead, which
 * keep the loader they are given. Where the application's loader is the
 * system class loader, the runtime's own threads already take it and no
 * factory is set.
 */
public final class CommonPoolThreads implements ForkJoinPool.ForkJoinWorkerThreadFactory {
    static final String PROPERTY = "java.util.concurrent.ForkJoinPool.common.threadFactory";
    private static volatile ClassLoader application;
    /** Whether the runtime's own common-pool threads would drop the loader; decided by the first one. */
    private static volatile Boolean innocuous;

    /** A factory named on the command line stays the one in use. */
    static void install(ClassLoader loader) {
        if (loader == ClassLoader.getSystemClassLoader()) {
            return;
        }
        application = loader;
        if (System.getProperty(PROPERTY) == null) {
            System.setProperty(PROPERTY, CommonPoolThreads.class.getName());
        }
    }

    @Override
    public ForkJoinWorkerThread newThread(ForkJoinPool pool) {
        ForkJoinWorkerThread thread;
        if (Boolean.TRUE.equals(innocuous)) {
            thread = new Worker(pool);
        } else {
            thread = ForkJoinPool.defaultForkJoinWorkerThreadFactory.newThread(pool);
            if (innocuous == null) {
                innocuous = thread.getClass() != ForkJoinWorkerThread.class;
                if (innocuous) {
                    thread = new Worker(pool);
                }
            }
        }
        ClassLoader loader = application;
        if (loader != null) {
            thread.setContextClassLoader(loader);
        }
        return thread;
    }

    /** A worker of the plain kind, which the pool names and runs as its own. */
    private static final class Worker extends ForkJoinWorkerThread {
        Worker(ForkJoinPool pool) {
            super(pool);
        }
    }
}
