package vrelrt.loader;

import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * Reads the key block the launcher writes to standard input: exactly four
 * lines, each ended by CR LF, then end of input. Anything else means launcher
 * and archive disagree, so it is refused rather than repaired.
 */
final class KeyBlock {
    /** A real block is well under 1 KiB; the limit only stops a runaway writer. */
    private static final int MAX_BYTES = 64 * 1024;
    /**
     * The most one read asks for: the runtime reads up to 8 KiB through a
     * buffer on the stack and anything larger through one it allocates and
     * frees without clearing.
     */
    private static final int READ_BYTES = 8 * 1024;

    private KeyBlock() {
    }

    /**
     * Reads the process's standard input itself: System.in is a buffered
     * stream, whose buffer the application shares and the loader could not
     * clear.
     */
    static CipherSettings read() throws LoaderFailure {
        return read(new FileInputStream(FileDescriptor.in));
    }

    /** Every copy of the input it makes is cleared before it returns; the password lives on only in the result. */
    static CipherSettings read(InputStream in) throws LoaderFailure {
        byte[] data = readToEnd(in);
        List<byte[]> lines = new ArrayList<byte[]>(4);
        try {
            splitLines(data, lines);
            return CipherSettings.fromLines(lines);
        } catch (KeyRule.InvalidField e) {
            throw malformed(e.getMessage());
        } finally {
            Arrays.fill(data, (byte) 0);
            for (byte[] line : lines) {
                Arrays.fill(line, (byte) 0);
            }
        }
    }

    private static void splitLines(byte[] data, List<byte[]> lines) throws LoaderFailure {
        int start = 0;
        while (lines.size() < 4 && start < data.length) {
            int end = start;
            while (end < data.length && data[end] != '\r' && data[end] != '\n') {
                end++;
            }
            if (end + 1 >= data.length || data[end] != '\r' || data[end + 1] != '\n') {
                throw malformed("line " + (lines.size() + 1) + " is not ended by CR LF");
            }
            lines.add(Arrays.copyOfRange(data, start, end));
            start = end + 2;
        }
        if (lines.size() < 4) {
            throw malformed("has " + lines.size() + " lines, expected 4");
        }
        if (start < data.length) {
            throw malformed("unexpected input after line 4");
        }
    }

    /** Reads into one fixed buffer, so no copy of the password is left behind to clear. */
    private static byte[] readToEnd(InputStream in) throws LoaderFailure {
        byte[] buffer = new byte[MAX_BYTES + 1];
        int length = 0;
        try {
            for (int n; length < buffer.length
                    && (n = in.read(buffer, length, Math.min(READ_BYTES, buffer.length - length))) != -1; ) {
                length += n;
            }
            if (length > MAX_BYTES) {
                throw malformed("input is longer than any key block");
            }
            return Arrays.copyOf(buffer, length);
        } catch (IOException e) {
            throw malformed("standard input could not be read");
        } finally {
            Arrays.fill(buffer, (byte) 0);
        }
    }

    private static LoaderFailure malformed(String problem) {
        return new LoaderFailure(ExitCode.MALFORMED_KEY_BLOCK, "key block on standard input: " + problem);
    }
}
