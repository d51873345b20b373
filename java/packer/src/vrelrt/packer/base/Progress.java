package vrelrt.packer.base;

import java.util.Locale;

/**
 * Packing's progress on a terminal: the entries and bytes packed of all
 * the sealed jars hold, shown a few times a second at most, so that a
 * large jar is seen to move and the lines cost nothing.
 */
public final class Progress {
    private static final long EVERY_NANOS = 200_000_000L;

    private final long totalEntries;
    private final long totalBytes;
    private final boolean shown;
    private long entries;
    private long bytes;
    private long shownAt;

    public Progress(long totalEntries, long totalBytes) {
        this.totalEntries = totalEntries;
        this.totalBytes = totalBytes;
        this.shown = Report.showsProgress();
        this.shownAt = System.nanoTime() - EVERY_NANOS;
    }

    /** One more entry of jar packed, of size bytes. */
    public void packed(String jar, long size) {
        entries++;
        bytes += size;
        long now = System.nanoTime();
        if (shown && now - shownAt >= EVERY_NANOS) {
            shownAt = now;
            Report.progress(String.format(Locale.ROOT, "packing %s: %d of %d entries, %s of %s", jar, entries,
                    totalEntries, readable(bytes), readable(totalBytes)));
        }
    }

    public void end() {
        if (shown) {
            Report.endProgress();
        }
    }

    /** A size as people read it: 12.3 MiB, or 4.5 KiB below a mebibyte. */
    public static String readable(long size) {
        return size < 1 << 20 ? String.format(Locale.ROOT, "%.1f KiB", size / 1024.0)
                : String.format(Locale.ROOT, "%.1f MiB", size / (double) (1 << 20));
    }
}
