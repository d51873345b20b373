package vrelrt.packer.keys;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import vrelrt.loader.key.CipherSettings;
import vrelrt.loader.key.KeyLines;
import vrelrt.loader.key.KeyRule;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.SystemReason;

/**
 * The vendor's key file: exactly four lines (algorithm, key size, IV size,
 * password), each ended by LF or CR LF, whatever the system's own line
 * ending. It is not repaired when malformed, so that what the archive and
 * the launcher are given is what the file says; the fields are judged by
 * the rule the loader applies.
 */
public final class KeyFile {
    private KeyFile() {
    }

    public static CipherSettings read(Path file) throws PackFailure {
        byte[] data;
        try {
            data = Files.readAllBytes(file);
        } catch (IOException e) {
            throw new PackFailure("key file " + file + ": cannot be read (" + SystemReason.of(e) + ")");
        }
        List<byte[]> lines = null;
        try {
            lines = KeyLines.split(data, KeyLines.Ending.LF_OR_CR_LF);
            return CipherSettings.fromLines(lines);
        } catch (KeyRule.InvalidField e) {
            throw refused(file, e.getMessage());
        } finally {
            Arrays.fill(data, (byte) 0);
            if (lines != null) {
                KeyLines.clear(lines);
            }
        }
    }

    private static PackFailure refused(Path file, String problem) {
        return new PackFailure("key file " + file + ": " + problem);
    }
}
