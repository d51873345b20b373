package vrelrt.maven;

import java.io.ByteArrayOutputStream;
import java.io.OutputStream;
import java.io.PrintStream;
import java.io.UnsupportedEncodingException;
import java.nio.charset.StandardCharsets;
import java.util.function.Consumer;

/**
 * A stream for the packer to print to whose every line goes to Maven's log
 * as it is ended; the last line is kept for the build's failure message.
 */
final class LogLines extends OutputStream {
    private final Consumer<String> log;
    private final ByteArrayOutputStream line = new ByteArrayOutputStream();
    private String last = "";

    LogLines(Consumer<String> log) {
        this.log = log;
    }

    /** The packer's PrintStream: UTF-8, each line passed on as it ends. */
    PrintStream printer() {
        try {
            return new PrintStream(this, true, "UTF-8");
        } catch (UnsupportedEncodingException everyRuntimeHasIt) {
            throw new IllegalStateException(everyRuntimeHasIt);
        }
    }

    @Override
    public synchronized void write(int b) {
        if (b == '\n') {
            endLine();
        } else if (b != '\r') {
            line.write(b);
        }
    }

    /** A line the packer left unended is passed on too. */
    @Override
    public synchronized void close() {
        if (line.size() > 0) {
            endLine();
        }
    }

    synchronized String last() {
        return last;
    }

    private void endLine() {
        last = new String(line.toByteArray(), StandardCharsets.UTF_8);
        line.reset();
        log.accept(last);
    }
}
