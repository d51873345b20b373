package vrelrt.loader.key;

import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.util.Arrays;
import java.util.List;
import vrelrt.loader.base.ExitCode;
import vrelrt.loader.base.LoaderFailure;

/**
 * Reads the key block the launcher writes to standard input: exactly four
 * lines, each ended by CR LF, then end of input. Anything else means launcher
 * and archive disagree, so it is refused rather than repaired.
 */
public final class KeyBlock {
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
    public static CipherSettings read() throws LoaderFailure {
        return read(new FileInputStream(FileDescriptor.in));
    }

    /** Every copy of the input it makes is cleared before it returns; the password lives on only in the result. */
    static CipherSettings read(InputStream in) throws LoaderFailure {
        byte[] data = readToEnd(in);
        List<byte[]> lines = null;
        try {
            lines = KeyLines.split(data, KeyLines.Ending.CR_LF);
            return CipherSettings.fromLines(lines);
        } catch (KeyRule.InvalidField e) {
            throw malformed(e.getMessage());
        } finally {
            Arrays.fill(data, (byte) 0);
            if (lines != null) {
                KeyLines.clear(lines);
            }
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
