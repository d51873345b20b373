package realapp.system;

import java.util.concurrent.atomic.AtomicInteger;
import java.util.logging.Handler;
import java.util.logging.LogRecord;

/** The application's own log handler, which logging.properties names and the runtime makes by its class name. */
public final class CountingHandler extends Handler {
    private static final AtomicInteger COUNTED = new AtomicInteger();

    static int counted() {
        return COUNTED.get();
    }

    @Override
    public void publish(LogRecord record) {
        if (isLoggable(record)) {
            COUNTED.incrementAndGet();
        }
    }

    @Override
    public void flush() {
    }

    @Override
    public void close() {
    }
}
