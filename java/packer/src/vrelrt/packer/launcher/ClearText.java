package vrelrt.packer.launcher;

import java.util.Arrays;

/**
 * Whether filling shows a key field in the clear: each field, as its bytes
 * and as UTF-16LE, counted where the filling writes (the masked fields and
 * the checksum, with every place a match could overlap them) in the image
 * before and after. Elsewhere the two images are the same bytes, so a count
 * that does not grow there means the filled image holds no occurrence the
 * template did not; a field the template lacks, as a long password does,
 * is then nowhere in it.
 */
final class ClearText {
    private final byte[][] patterns;
    private final int[][] windows;
    private final int[] before;

    /** image is the image before filling, masks and checksum clear; fields as UTF-8. */
    ClearText(byte[] image, int maskedStart, int maskedEnd, int checksumAt, byte[][] fields) {
        patterns = new byte[2 * fields.length][];
        for (int i = 0; i < fields.length; i++) {
            patterns[2 * i] = fields[i].clone();
            patterns[2 * i + 1] = Utf16.littleEndian(fields[i]);
        }
        int[] masks = {maskedStart, maskedEnd};
        int[] checksum = {checksumAt, checksumAt + 4};
        windows = checksumAt < maskedStart ? new int[][] {checksum, masks} : new int[][] {masks, checksum};
        before = new int[patterns.length];
        for (int p = 0; p < patterns.length; p++) {
            before[p] = count(image, p);
        }
    }

    boolean addedBy(byte[] filled) {
        for (int p = 0; p < patterns.length; p++) {
            if (count(filled, p) > before[p]) {
                return true;
            }
        }
        return false;
    }

    void forget() {
        for (byte[] pattern : patterns) {
            Arrays.fill(pattern, (byte) 0);
        }
    }

    /** Matches of pattern p that overlap a window; each start counted once. */
    private int count(byte[] image, int p) {
        byte[] pattern = patterns[p];
        if (pattern.length == 0) {
            return 0;
        }
        int found = 0;
        int next = 0;
        for (int[] window : windows) {
            int from = Math.max(next, window[0] - pattern.length + 1);
            int to = Math.min(window[1], image.length - pattern.length + 1);
            for (int at = Math.max(from, 0); at < to; at++) {
                if (matches(image, at, pattern)) {
                    found++;
                }
            }
            next = Math.max(next, to);
        }
        return found;
    }

    private static boolean matches(byte[] image, int at, byte[] pattern) {
        for (int k = 0; k < pattern.length; k++) {
            if (image[at + k] != pattern[k]) {
                return false;
            }
        }
        return true;
    }
}
