package vrelrt.packer.launcher;

import java.nio.charset.StandardCharsets;
import vrelrt.loader.base.Facts;
import vrelrt.packer.base.PackFailure;

/**
 * The settings record of the launcher's template, as exec/settings/record.hpp
 * lays it out: a marker the template holds exactly once, the record's own
 * description (layout version, size, the archive's name, each field's
 * capacity and offset), then each field's size, then the fields. Numbers
 * are 16-bit little-endian. facts.txt states the marker, the layout's
 * version and the capacities; the packer reads the name, the capacities and
 * the offsets from the template, as the launcher was built; a key field's
 * mask follows its masked bytes.
 */
public final class SettingsRecord {
    static final byte[] MARKER = Facts.recordMarker();
    public static final int VERSION = Facts.RECORD_VERSION;
    /** md5, sha1, then the four key fields, masked: algorithm, keysize, ivsize, password. */
    static final int FIELDS = 6;
    static final int MD5 = 0;
    static final int SHA1 = 1;
    static final int FIRST_KEY_FIELD = 2;

    private static final int VERSION_AT = MARKER.length;
    private static final int SIZE_AT = VERSION_AT + 2;
    private static final int NAME_SIZE_AT = SIZE_AT + 2;
    private static final int NAME_AT = NAME_SIZE_AT + 2;
    private static final int NAME_CAPACITY = Facts.RECORD_ARCHIVE_NAME;
    private static final int CAPACITIES_AT = NAME_AT + NAME_CAPACITY;
    private static final int OFFSETS_AT = CAPACITIES_AT + 2 * FIELDS;
    private static final int SIZES_AT = OFFSETS_AT + 2 * FIELDS;
    private static final int HEADER_SIZE = SIZES_AT + 2 * FIELDS;

    /** Where the record starts in the image. */
    final int start;
    public final String archiveName;
    final int[] capacities = new int[FIELDS];
    /** Image offsets of each field's bytes; a key field's mask follows its masked bytes. */
    final int[] valueAt = new int[FIELDS];
    final int end;

    private SettingsRecord(byte[] image, int start) throws PackFailure {
        this.start = start;
        if (image.length - start < HEADER_SIZE) {
            throw damaged("its settings record is cut short");
        }
        if (number(image, start + VERSION_AT) != VERSION) {
            throw damaged("its settings record has layout version " + number(image, start + VERSION_AT) + ", this packer reads "
                    + VERSION);
        }
        int nameSize = number(image, start + NAME_SIZE_AT);
        if (nameSize == 0 || nameSize > NAME_CAPACITY) {
            throw damaged("its settings record names no archive");
        }
        archiveName = new String(image, start + NAME_AT, nameSize, StandardCharsets.US_ASCII);
        // Each field after the one before it, none overlapping the header or
        // running past the record's end.
        int at = start + HEADER_SIZE;
        for (int field = 0; field < FIELDS; field++) {
            capacities[field] = number(image, start + CAPACITIES_AT + 2 * field);
            if (number(image, start + SIZES_AT + 2 * field) != 0) {
                throw damaged("its settings record is filled already");
            }
            valueAt[field] = start + number(image, start + OFFSETS_AT + 2 * field);
            if (valueAt[field] < at) {
                throw damaged("its settings record's fields overlap");
            }
            at = valueAt[field] + (field < FIRST_KEY_FIELD ? capacities[field] : 2 * capacities[field]);
        }
        end = at;
        if (capacities[MD5] != 16 || capacities[SHA1] != 20) {
            throw damaged("its settings record's digests are not MD5 and SHA-1 sized");
        }
        if (end - start > number(image, start + SIZE_AT) || start + number(image, start + SIZE_AT) > image.length) {
            throw damaged("its settings record's size does not match its fields");
        }
    }

    /** The record of a template, whose marker must be there exactly once. */
    static SettingsRecord find(byte[] image) throws PackFailure {
        int first = indexOf(image, MARKER, 0);
        if (first < 0) {
            throw damaged("it holds no settings record");
        }
        if (indexOf(image, MARKER, first + 1) >= 0) {
            throw damaged("its settings record's marker is there more than once");
        }
        return new SettingsRecord(image, first);
    }

    /** The first byte of the masked key fields and the byte after them: what the masks decide. */
    int maskedStart() {
        return valueAt[FIRST_KEY_FIELD];
    }

    int maskedEnd() {
        return end;
    }

    void setSize(byte[] image, int field, int size) {
        int at = start + SIZES_AT + 2 * field;
        image[at] = (byte) size;
        image[at + 1] = (byte) (size >>> 8);
    }

    static int indexOf(byte[] data, byte[] wanted, int from) {
        outer:
        for (int i = from; i + wanted.length <= data.length; i++) {
            for (int k = 0; k < wanted.length; k++) {
                if (data[i + k] != wanted[k]) {
                    continue outer;
                }
            }
            return i;
        }
        return -1;
    }

    private static int number(byte[] image, int at) {
        return (image[at] & 0xff) | (image[at + 1] & 0xff) << 8;
    }

    private static PackFailure damaged(String problem) {
        return new PackFailure("the launcher template in this jar is unusable: " + problem);
    }
}
