package realapp.system;

import java.util.logging.Formatter;
import java.util.logging.LogRecord;

/** The application's formatter for the runtime's console handler: one line a record, without a time. */
public final class LineFormatter extends Formatter {
    @Override
    public String format(LogRecord record) {
        return record.getLevel() + " " + record.getLoggerName() + ": " + formatMessage(record) + System.lineSeparator();
    }
}
