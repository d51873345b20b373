package vrelrt.loader.format;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;

/**
 * What blob 0 decrypts to: the application's Main-Class, its class path in
 * the order the runtime would search it, each sealed element's entries (with
 * the size, time and signer set each had in its jar; directory entries
 * too), then the signer sets. Keeping names here, encrypted, means the
 * archive's own entry names reveal nothing about the application.
 * Encoding (the packer's IndexWriter writes it): a count or string length is
 * a big-endian int, strings are UTF-8, sizes and times big-endian longs.
 * <pre>
 *   mainClass, elementCount, elements..., signerSetCount, signerSets...
 *   element: kind (byte), location, then if sealed: flags (byte), entryCount, entries...;
 *            if a plain jar: its SHA-256 (32 bytes); if a folder: flags (byte)
 *   entry:   name, blob (int, 0 for a directory), size (long), timeKind (byte), time (long), signerSet (int, -1 none)
 *   signerSet: signerCount, then per signer: certPath (PkiPath bytes), hasTimestamp (byte), [time (long), tsaPath]
 * </pre>
 */
public final class ArchiveIndex {
    public final String mainClass;
    public final List<Element> elements;
    public final List<List<SignerRecord>> signerSets;

    /** One class-path element, and where its jar is or would be. */
    public static final class Element {
        public final byte kind;
        /** Relative to the archive's own URL, or absolute; empty for the archive itself. */
        public final String location;
        public final boolean multiRelease;
        public final List<Entry> entries;
        /** A plain jar's SHA-256 as packed; null for other kinds. */
        public final byte[] digest;
        /** A folder whose classes and service files the vendor admits. */
        public final boolean admitsCode;

        Element(byte kind, String location, boolean multiRelease, List<Entry> entries, byte[] digest,
                boolean admitsCode) {
            this.kind = kind;
            this.location = location;
            this.multiRelease = multiRelease;
            this.entries = entries;
            this.digest = digest;
            this.admitsCode = admitsCode;
        }
    }

    public static final class Entry {
        public final String name;
        public final int blob;
        public final long size;
        public final byte timeKind;
        public final long time;
        public final int signerSet;

        Entry(String name, int blob, long size, byte timeKind, long time, int signerSet) {
            this.name = name;
            this.blob = blob;
            this.size = size;
            this.timeKind = timeKind;
            this.time = time;
            this.signerSet = signerSet;
        }

        public boolean isDirectory() {
            return blob == ArchiveLayout.NO_BLOB;
        }
    }

    /** A signer's certificate path, and the time stamp authority's if the signature was time-stamped. */
    public static final class SignerRecord {
        public final byte[] certPath;
        public final long timestamp;
        public final byte[] timestampPath;

        SignerRecord(byte[] certPath, long timestamp, byte[] timestampPath) {
            this.certPath = certPath;
            this.timestamp = timestamp;
            this.timestampPath = timestampPath;
        }
    }

    private ArchiveIndex(String mainClass, List<Element> elements, List<List<SignerRecord>> signerSets) {
        this.mainClass = mainClass;
        this.elements = Collections.unmodifiableList(elements);
        this.signerSets = Collections.unmodifiableList(signerSets);
    }

    public static ArchiveIndex parse(byte[] bytes) throws IOException {
        Reader in = new Reader(bytes);
        String mainClass = in.string();
        // An element takes at least 5 bytes, an entry 29, a signer set 4, a signer 5.
        int elementCount = in.count(5);
        List<Element> elements = new ArrayList<Element>(elementCount);
        for (int i = 0; i < elementCount; i++) {
            elements.add(readElement(in));
        }
        int setCount = in.count(4);
        List<List<SignerRecord>> sets = new ArrayList<List<SignerRecord>>(setCount);
        for (int i = 0; i < setCount; i++) {
            int signers = in.count(5);
            List<SignerRecord> set = new ArrayList<SignerRecord>(signers);
            for (int j = 0; j < signers; j++) {
                byte[] path = in.bytes();
                boolean stamped = in.readByte() != 0;
                set.add(stamped ? new SignerRecord(path, in.readLong(), in.bytes()) : new SignerRecord(path, 0, null));
            }
            sets.add(set);
        }
        if (in.remaining() != 0) {
            throw new IOException("index has bytes after its last entry");
        }
        for (Element element : elements) {
            for (Entry entry : element.entries) {
                if (entry.signerSet < -1 || entry.signerSet >= sets.size()) {
                    throw new IOException("index names a signer set it does not hold");
                }
            }
        }
        return new ArchiveIndex(mainClass, elements, sets);
    }

    private static Element readElement(Reader in) throws IOException {
        byte kind = in.readByte();
        String location = in.string();
        if (kind == ArchiveLayout.ELEMENT_PLAIN_JAR) {
            byte[] digest = in.fixed(ArchiveLayout.PLAIN_JAR_DIGEST_BYTES);
            return new Element(kind, location, false, Collections.<Entry>emptyList(), digest, false);
        }
        if (kind == ArchiveLayout.ELEMENT_MISSING) {
            return new Element(kind, location, false, Collections.<Entry>emptyList(), null, false);
        }
        if (kind == ArchiveLayout.ELEMENT_FOLDER) {
            boolean admitsCode = (in.readByte() & ArchiveLayout.FLAG_ADMITS_CODE) != 0;
            return new Element(kind, location, false, Collections.<Entry>emptyList(), null, admitsCode);
        }
        if (kind != ArchiveLayout.ELEMENT_SEALED) {
            throw new IOException("index holds a class-path element of unknown kind");
        }
        byte flags = in.readByte();
        int entryCount = in.count(29);
        List<Entry> entries = new ArrayList<Entry>(entryCount);
        for (int i = 0; i < entryCount; i++) {
            String name = in.string();
            int blob = in.readInt();
            long size = in.readLong();
            byte timeKind = in.readByte();
            long time = in.readLong();
            int signerSet = in.readInt();
            if (blob < 0 || size < 0 || size > ArchiveLayout.MAX_ENTRY_BYTES) {
                throw new IOException("index entry " + name + " is impossible");
            }
            entries.add(new Entry(name, blob, size, timeKind, time, signerSet));
        }
        return new Element(kind, location, (flags & ArchiveLayout.FLAG_MULTI_RELEASE) != 0, entries, null, false);
    }

    /**
     * The index's bytes, read in place, big-endian; running past the end is
     * a malformed index. An index of a large application holds tens of
     * thousands of entries, each read here once at every start.
     */
    private static final class Reader {
        private final byte[] bytes;
        private int at;

        Reader(byte[] bytes) {
            this.bytes = bytes;
        }

        int remaining() {
            return bytes.length - at;
        }

        private int take(int length) throws IOException {
            if (length > remaining()) {
                throw new IOException("index ends in the middle of an entry");
            }
            int start = at;
            at += length;
            return start;
        }

        byte readByte() throws IOException {
            return bytes[take(1)];
        }

        int readInt() throws IOException {
            int i = take(4);
            return (bytes[i] & 0xff) << 24 | (bytes[i + 1] & 0xff) << 16 | (bytes[i + 2] & 0xff) << 8
                    | (bytes[i + 3] & 0xff);
        }

        long readLong() throws IOException {
            long high = readInt();
            return high << 32 | (readInt() & 0xffffffffL);
        }

        /** A count, checked against the bytes left: each item takes at least minBytes. */
        int count(int minBytes) throws IOException {
            int count = readInt();
            if (count < 0 || count > remaining() / minBytes) {
                throw new IOException("index entry count is impossible");
            }
            return count;
        }

        private int length() throws IOException {
            int length = readInt();
            if (length < 0 || length > remaining()) {
                throw new IOException("index string length is impossible");
            }
            return length;
        }

        byte[] bytes() throws IOException {
            return fixed(length());
        }

        /** The next length bytes, whose count the format fixes. */
        byte[] fixed(int length) throws IOException {
            return Arrays.copyOfRange(bytes, take(length), at);
        }

        String string() throws IOException {
            int length = length();
            return new String(bytes, take(length), length, StandardCharsets.UTF_8);
        }
    }
}
