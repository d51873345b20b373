package vrelrt.packer.launcher;

import java.util.Arrays;
import vrelrt.packer.base.PackFailure;

/**
 * Fills the template's settings record for one archive: its two digests and
 * the four key fields, each stored masked beside its mask, then the image
 * checksum. The mask stream is SplitMix64 seeded with FNV-1a over the
 * digests and the fields, so the same inputs always give the same image. A
 * mask whose bytes, or the checksum they lead to, would show a key field in
 * the clear (as its bytes or as UTF-16LE) where the template shows none is
 * replaced by the next seed's. The callers keep the fields; this class
 * clears the copies it makes.
 */
public final class RecordFiller {
    /**
     * Tries before giving up: for the longer fields a clash is all but
     * impossible, and even a one-byte password, which half the bytes of a
     * mask could show, has a clean mask within a few seeds.
     */
    private static final int SEEDS_TRIED = 64;
    private static final long FNV_OFFSET = 0xcbf29ce484222325L;
    private static final long FNV_PRIME = 0x100000001b3L;

    private RecordFiller() {
    }

    /**
     * The filled image. fields are the key fields in record order as UTF-8
     * bytes; each must fit its capacity.
     */
    public static byte[] fill(byte[] template, SettingsRecord record, byte[] md5, byte[] sha1, byte[][] fields)
            throws PackFailure {
        byte[][] values = {md5, sha1, fields[0], fields[1], fields[2], fields[3]};
        for (int field = 0; field < SettingsRecord.FIELDS; field++) {
            if (values[field].length > record.capacities[field]) {
                throw new PackFailure("the launcher template has room for " + record.capacities[field] + " bytes of "
                        + NAMES[field] + ", not " + values[field].length);
            }
        }
        byte[] image = template.clone();
        for (int field = 0; field < SettingsRecord.FIELDS; field++) {
            record.setSize(image, field, values[field].length);
        }
        System.arraycopy(md5, 0, image, record.valueAt[SettingsRecord.MD5], md5.length);
        System.arraycopy(sha1, 0, image, record.valueAt[SettingsRecord.SHA1], sha1.length);
        int checksumAt = PeImage.checksumAt(image);
        // What the template shows of each field, where the masks and the
        // checksum go: with those bytes clear, before any is chosen.
        Arrays.fill(image, checksumAt, checksumAt + 4, (byte) 0);
        ClearText clear = new ClearText(image, record.maskedStart(), record.maskedEnd(), checksumAt, fields);

        long seed = FNV_OFFSET;
        for (byte[] value : values) {
            seed = fnv1a(seed, value);
        }
        try {
            for (int tried = 0; tried < SEEDS_TRIED; tried++, seed++) {
                long[] state = {seed};
                for (int field = SettingsRecord.FIRST_KEY_FIELD; field < SettingsRecord.FIELDS; field++) {
                    byte[] text = values[field];
                    int masked = record.valueAt[field];
                    int mask = masked + record.capacities[field];
                    for (int i = 0; i < text.length; i++) {
                        byte m = splitMix(state);
                        image[mask + i] = m;
                        image[masked + i] = (byte) (text[i] ^ m);
                    }
                }
                PeImage.writeChecksum(image);
                if (!clear.addedBy(image)) {
                    return image;
                }
            }
        } finally {
            clear.forget();
        }
        Arrays.fill(image, (byte) 0);
        throw new PackFailure("cannot mask the key: every mask tried leaves a key field in the clear");
    }

    private static final String[] NAMES = {"MD5", "SHA-1", "transformation", "key size", "IV size", "password"};

    static long fnv1a(long hash, byte[] bytes) {
        for (byte b : bytes) {
            hash = (hash ^ (b & 0xff)) * FNV_PRIME;
        }
        // The length closes each field, so that fields cannot slide into each other.
        return (hash ^ bytes.length) * FNV_PRIME;
    }

    static byte splitMix(long[] state) {
        long z = state[0] += 0x9e3779b97f4a7c15L;
        z = (z ^ (z >>> 30)) * 0xbf58476d1ce4e5b9L;
        z = (z ^ (z >>> 27)) * 0x94d049bb133111ebL;
        return (byte) (z ^ (z >>> 31));
    }
}
