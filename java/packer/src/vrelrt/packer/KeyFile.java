package vrelrt.packer;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import vrelrt.loader.CipherSettings;
import vrelrt.loader.KeyRule;

/**
 * The vendor's key file: exactly four lines (algorithm, key size, IV size,
 * password), each ended by LF or CR LF, whatever the system's own line
 * ending. It is not repaired when malformed, so that what the archive and
 * the launcher are given is what the file says; the fields are judged by
 * the rule the loader applies.
 */
final class KeyFile {
    private KeyFile() {
    }

    static CipherSettings read(Path file) throws PackFailure {
        byte[] data;
        try {
            data = Files.readAllBytes(file);
        } catch (IOException e) {
            throw new PackFailure("key file " + file + ": cannot be read (" + SystemReason.of(e) + ")");
        }
        List<byte[]> lines = new ArrayList<byte[]>();
        try {
            splitLines(file, data, lines);
            return CipherSettings.fromLines(lines);
        } catch (KeyRule.InvalidField e) {
            throw refused(file, e.getMessage());
        } finally {
            Arrays.fill(data, (byte) 0);
            for (byte[] line : lines) {
                Arrays.fill(line, (byte) 0);
            }
        }
    }

    private static void splitLines(Path file, byte[] data, List<byte[]> lines) throws PackFailure {
        int start = 0;
        while (start < data.length) {
            int lineFeed = indexOf(data, (byte) '\n', start, data.length);
            if (lineFeed < 0) {
                throw refused(file, "line " + (lines.size() + 1) + " is not ended by a line feed");
            }
            int end = lineFeed > start && data[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed;
            if (indexOf(data, (byte) '\r', start, end) >= 0) {
                throw refused(file, "line " + (lines.size() + 1) + " holds a carriage return");
            }
            lines.add(Arrays.copyOfRange(data, start, end));
            start = lineFeed + 1;
        }
        if (lines.size() != 4) {
            throw refused(file, "has " + lines.size() + " lines, expected 4");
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

    private static PackFailure refused(Path file, String problem) {
        return new PackFailure("key file " + file + ": " + problem);
    }
}
