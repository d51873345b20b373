package vrelrt.loader.format;

import java.time.LocalDateTime;
import java.time.ZoneId;
import java.time.ZoneOffset;

/**
 * An entry's modification time as the archive keeps it, and as a jar's
 * JarEntry.getTime() gives it. A zip holds either an absolute time (an
 * extended or NTFS timestamp field) or only DOS date and time fields in
 * local time, which the runtime reads in its own default time zone each
 * time; so the archive keeps the local fields for those and the loader reads
 * them in the zone of the runtime it runs in.
 */
public final class EntryTime {
    /** The jar held no time for the entry. */
    public static final byte NONE = 0;
    /** Milliseconds since the epoch. */
    public static final byte ABSOLUTE = 1;
    /** The DOS fields, as seconds since the epoch of those fields read in UTC. */
    public static final byte LOCAL = 2;

    private EntryTime() {
    }

    /** What JarEntry.getTime() gives for the entry in this runtime: -1 when the jar held none. */
    public static long millis(byte kind, long value) {
        if (kind == ABSOLUTE) {
            return value;
        }
        if (kind == LOCAL) {
            LocalDateTime local = LocalDateTime.ofEpochSecond(value, 0, ZoneOffset.UTC);
            return local.toEpochSecond(ZoneId.systemDefault().getRules().getOffset(local)) * 1000L;
        }
        return -1;
    }
}
