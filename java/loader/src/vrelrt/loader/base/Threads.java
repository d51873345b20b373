package vrelrt.loader.base;

/** Waiting for the loader's own helper threads. */
public final class Threads {
    private Threads() {
    }

    /**
     * Returns once the thread has ended (at once if it never started). An
     * interrupt does not cut the wait short, since the caller needs what the
     * thread found; it is kept for the caller's thread instead.
     */
    public static void join(Thread thread) {
        boolean interrupted = false;
        while (thread.isAlive()) {
            try {
                thread.join();
            } catch (InterruptedException e) {
                interrupted = true;
            }
        }
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
    }
}
