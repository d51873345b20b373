package probe;

import java.util.ServiceLoader;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.stream.IntStream;

/** What the context class loader of threads other than main finds. */
final class ThreadChecks {
    private final Report report;

    ThreadChecks(Report report) {
        this.report = report;
    }

    void run() throws Exception {
        report.line("new thread", onThread());
        report.line("parallel stream", IntStream.range(0, 64).parallel().mapToObj(i -> finds())
                .reduce("", (a, b) -> a.contains(b) ? a : a + b));
        report.line("async", CompletableFuture.supplyAsync(ThreadChecks::finds).get());
        ExecutorService pool = Executors.newFixedThreadPool(2);
        try {
            report.line("executor", pool.submit(ThreadChecks::finds).get());
        } finally {
            pool.shutdown();
        }
    }

    private static String onThread() throws InterruptedException {
        final String[] found = new String[1];
        Thread thread = new Thread(() -> found[0] = finds());
        thread.start();
        thread.join();
        return found[0];
    }

    /** Whether the current thread's context loader finds a class, a resource and the services. */
    private static String finds() {
        ClassLoader context = Thread.currentThread().getContextClassLoader();
        int services = 0;
        for (Service ignored : ServiceLoader.load(Service.class)) {
            services++;
        }
        boolean type;
        try {
            type = Class.forName("probe.liba.AService", false, context) != null;
        } catch (ClassNotFoundException e) {
            type = false;
        }
        return "[class " + type + ", resource " + (context.getResource("probe/note.txt") != null)
                + ", services " + services + "]";
    }
}
