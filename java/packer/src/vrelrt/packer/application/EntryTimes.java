package vrelrt.packer.application;

import java.time.Instant;
import java.time.LocalDateTime;
import java.time.ZoneId;
import java.time.ZoneOffset;
import java.util.zip.ZipEntry;
import vrelrt.loader.format.EntryTime;

/**
 * An entry's time as the loader's EntryTime keeps it. Which kind a jar holds
 * is read from the entry's extra fields as ZipFile reads them (an NTFS or an
 * extended timestamp gives an absolute time); otherwise the DOS fields are
 * local time, which ZipEntry gave in this runtime's zone and is turned back
 * into its fields here.
 */
public final class EntryTimes {
    private static final int EXTENDED_TIMESTAMP = 0x5455;
    private static final int NTFS = 0x000a;
    private static final long WINDOWS_EPOCH_MICROS = -11644473600000000L;
    private static final long WINDOWS_TIME_NOT_AVAILABLE = Long.MIN_VALUE;

    public final byte kind;
    public final long value;

    private EntryTimes(byte kind, long value) {
        this.kind = kind;
        this.value = value;
    }

    static EntryTimes of(ZipEntry entry) {
        Long absolute = absoluteTime(entry.getExtra());
        if (absolute != null) {
            return new EntryTimes(EntryTime.ABSOLUTE, absolute);
        }
        long time = entry.getTime();
        if (time == -1) {
            return new EntryTimes(EntryTime.NONE, 0);
        }
        LocalDateTime local = LocalDateTime.ofInstant(Instant.ofEpochMilli(time), ZoneId.systemDefault());
        return new EntryTimes(EntryTime.LOCAL, local.toEpochSecond(ZoneOffset.UTC));
    }

    /** The last modification time the fields hold, as ZipEntry reads it from the central directory; or null. */
    private static Long absoluteTime(byte[] extra) {
        if (extra == null) {
            return null;
        }
        Long found = null;
        int off = 0;
        while (off + 4 < extra.length) {
            int tag = u16(extra, off);
            int size = u16(extra, off + 2);
            off += 4;
            if (off + size > extra.length) {
                break;
            }
            if (tag == NTFS && size >= 32 && u16(extra, off + 4) == 0x0001 && u16(extra, off + 6) == 24) {
                long windows = s64(extra, off + 8);
                if (windows != WINDOWS_TIME_NOT_AVAILABLE) {
                    found = (windows / 10 + WINDOWS_EPOCH_MICROS) / 1000;
                }
            } else if (tag == EXTENDED_TIMESTAMP && size >= 5 && (extra[off] & 0x1) != 0) {
                found = s32(extra, off + 1) * 1000L;
            }
            off += size;
        }
        return found;
    }

    private static int u16(byte[] b, int off) {
        return (b[off] & 0xff) | (b[off + 1] & 0xff) << 8;
    }

    private static long s32(byte[] b, int off) {
        return (b[off] & 0xff) | (b[off + 1] & 0xff) << 8 | (b[off + 2] & 0xff) << 16 | (b[off + 3]) << 24;
    }

    private static long s64(byte[] b, int off) {
        return (s32(b, off) & 0xffffffffL) | s32(b, off + 4) << 32;
    }
}
