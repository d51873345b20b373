package vrelrt.loader.key;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * The four lines of a key block or a key file, taken apart without repair:
 * the launcher writes its block with CR LF endings and nothing after the
 * fourth, a vendor's key file may end its lines with LF or CR LF. Each line
 * is a copy the caller clears; on a refusal the copies made so far are
 * cleared here. Refusals say which line breaks the rule, never what it holds.
 */
public final class KeyLines {
    /** How each line must end. */
    public enum Ending { CR_LF, LF_OR_CR_LF }

    private static final int LINES = 4;

    private KeyLines() {
    }

    public static List<byte[]> split(byte[] data, Ending ending) throws KeyRule.InvalidField {
        List<byte[]> lines = new ArrayList<byte[]>(LINES);
        try {
            int start = 0;
            while (start < data.length) {
                if (lines.size() == LINES && ending == Ending.CR_LF) {
                    throw new KeyRule.InvalidField("unexpected input after line " + LINES);
                }
                int end;
                int next;
                if (ending == Ending.CR_LF) {
                    end = start;
                    while (end < data.length && data[end] != '\r' && data[end] != '\n') {
                        end++;
                    }
                    if (end + 1 >= data.length || data[end] != '\r' || data[end + 1] != '\n') {
                        throw new KeyRule.InvalidField("line " + (lines.size() + 1) + " is not ended by CR LF");
                    }
                    next = end + 2;
                } else {
                    int lineFeed = indexOf(data, (byte) '\n', start, data.length);
                    if (lineFeed < 0) {
                        throw new KeyRule.InvalidField("line " + (lines.size() + 1) + " is not ended by a line feed");
                    }
                    end = lineFeed > start && data[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed;
                    if (indexOf(data, (byte) '\r', start, end) >= 0) {
                        throw new KeyRule.InvalidField("line " + (lines.size() + 1) + " holds a carriage return");
                    }
                    next = lineFeed + 1;
                }
                lines.add(Arrays.copyOfRange(data, start, end));
                start = next;
            }
            if (lines.size() != LINES) {
                throw new KeyRule.InvalidField("has " + lines.size() + " lines, expected " + LINES);
            }
            return lines;
        } catch (KeyRule.InvalidField refused) {
            clear(lines);
            throw refused;
        }
    }

    public static void clear(List<byte[]> lines) {
        for (byte[] line : lines) {
            Arrays.fill(line, (byte) 0);
        }
    }

    private static int indexOf(byte[] data, byte wanted, int from, int to) {
        for (int i = from; i < to; i++) {
            if (data[i] == wanted) {
                return i;
            }
        }
        return -1;
    }
}
