package vrelrt.packer.application;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.io.ByteArrayOutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.time.LocalDateTime;
import java.time.ZoneId;
import java.time.ZoneOffset;
import java.util.Arrays;
import java.util.TimeZone;
import java.util.stream.Stream;
import java.util.zip.ZipEntry;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;
import vrelrt.loader.format.EntryTime;

/**
 * An entry's time as the archive keeps it: the absolute time of an
 * extended or NTFS timestamp field, read as the runtime's ZipEntry reads
 * it (each row is checked against ZipEntry's own reading of the same
 * fields), else the DOS fields in local time, which the loader reads back
 * in its runtime's zone.
 */
class EntryTimesTest {
    private static final long WINDOWS_EPOCH_TICKS = 116444736000000000L;
    /** The DOS time every row's entry also has: what is kept when no field gives an absolute time. */
    private static final LocalDateTime DOS = LocalDateTime.of(2010, 1, 1, 12, 0, 0);
    private static final Long FALLS_BACK = null;

    private static ByteBuffer field(int tag, int size) {
        return ByteBuffer.allocate(4 + size).order(ByteOrder.LITTLE_ENDIAN).putShort((short) tag)
                .putShort((short) size);
    }

    private static byte[] extended(int flags, int size, int seconds) {
        ByteBuffer field = field(0x5455, size).put((byte) flags);
        return size >= 5 ? field.putInt(seconds).array() : field.array();
    }

    private static byte[] ntfs(int size, int attribute, long ticks) {
        ByteBuffer field = field(0x000a, size).putInt(0);
        if (size >= 32) {
            field.putShort((short) attribute).putShort((short) 24).putLong(ticks).putLong(ticks).putLong(ticks);
        }
        return field.array();
    }

    private static long ticks(long millis) {
        return millis * 10000 + WINDOWS_EPOCH_TICKS;
    }

    private static byte[] join(byte[]... fields) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        for (byte[] field : fields) {
            out.write(field, 0, field.length);
        }
        return out.toByteArray();
    }

    /** (case, the extra fields, the absolute time they hold in milliseconds, or FALLS_BACK) */
    static Stream<Arguments> extras() {
        byte[] unknown = field(0xcafe, 3).put(new byte[] {1, 2, 3}).array();
        return Stream.of(
                arguments("an extended timestamp", extended(1, 5, 1700000000), 1700000000000L),
                arguments("an extended timestamp before 1970", extended(1, 5, -86400), -86400000L),
                arguments("an extended timestamp's sign bit", extended(1, 5, Integer.MIN_VALUE),
                        Integer.MIN_VALUE * 1000L),
                arguments("an extended timestamp of three times", join(extended(7, 13, 1700000000)), 1700000000000L),
                arguments("an extended timestamp of no modification time", extended(2, 5, 1700000000), FALLS_BACK),
                arguments("an extended timestamp too short for its time", extended(1, 1, 0), FALLS_BACK),
                arguments("an NTFS timestamp", ntfs(32, 1, ticks(1577836800123L)), 1577836800123L),
                arguments("an NTFS timestamp's ticks below a millisecond", ntfs(32, 1, ticks(1577836800123L) + 9999),
                        1577836800123L),
                arguments("an NTFS timestamp before 1970", ntfs(32, 1, ticks(-1000) - 5000), -1000L),
                arguments("an NTFS timestamp of no time", ntfs(32, 1, Long.MIN_VALUE), FALLS_BACK),
                arguments("an NTFS attribute of another tag", ntfs(32, 2, ticks(1577836800123L)), FALLS_BACK),
                arguments("an NTFS field too short", ntfs(31, 1, 0), FALLS_BACK),
                arguments("an unknown field first", join(unknown, extended(1, 5, 1700000000)), 1700000000000L),
                arguments("the later of two fields", join(ntfs(32, 1, ticks(1000)), extended(1, 5, 1700000000)),
                        1700000000000L),
                arguments("a field running past the end after one", join(extended(1, 5, 1700000000),
                        field(0x5455, 9).array()), 1700000000000L),
                arguments("a field running past the end", Arrays.copyOf(extended(1, 5, 1700000000), 8), FALLS_BACK));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("extras")
    void extraFields(String name, byte[] extra, Long absolute) {
        ZipEntry entry = new ZipEntry("a.class");
        entry.setTime(DOS.atZone(ZoneId.systemDefault()).toInstant().toEpochMilli());
        entry.setExtra(extra);
        EntryTimes times = EntryTimes.of(entry);
        if (absolute == null) {
            assertEquals(EntryTime.LOCAL, times.kind, name);
            assertEquals(DOS.toEpochSecond(ZoneOffset.UTC), times.value, name + ": the DOS fields");
        } else {
            assertEquals(EntryTime.ABSOLUTE, times.kind, name);
            assertEquals(absolute.longValue(), times.value, name);
        }
        assertEquals(entry.getTime(), EntryTime.millis(times.kind, times.value), name + ": as ZipEntry reads it");
    }

    @ParameterizedTest(name = "{0} in {1}")
    @CsvSource({
        "noon,                      UTC,                2020-07-01T12:00:00",
        "noon in summer time,       Europe/Berlin,      2020-07-01T12:00:00",
        "noon in winter time,       Europe/Berlin,      2020-01-01T12:00:00",
        "late in a year,            Pacific/Kiritimati, 2020-12-31T23:59:58",
        "early in a year,           Pacific/Pago_Pago,  2021-01-01T00:00:00",
    })
    void dosFieldsInLocalTime(String name, String zone, String local) {
        TimeZone before = TimeZone.getDefault();
        try {
            TimeZone.setDefault(TimeZone.getTimeZone(zone));
            ZipEntry entry = new ZipEntry("a.class");
            entry.setTime(LocalDateTime.parse(local).atZone(ZoneId.of(zone)).toInstant().toEpochMilli());
            EntryTimes times = EntryTimes.of(entry);
            assertEquals(EntryTime.LOCAL, times.kind, name);
            assertEquals(LocalDateTime.parse(local).toEpochSecond(ZoneOffset.UTC), times.value, name + ": the fields");
            assertEquals(entry.getTime(), EntryTime.millis(times.kind, times.value), name + ": as ZipEntry reads it");
        } finally {
            TimeZone.setDefault(before);
        }
    }

    @Test
    void anEntryWithoutATime() {
        EntryTimes times = EntryTimes.of(new ZipEntry("a.class"));
        assertEquals(EntryTime.NONE, times.kind);
        assertEquals(-1, EntryTime.millis(times.kind, times.value), "as JarEntry gives none");
    }
}
