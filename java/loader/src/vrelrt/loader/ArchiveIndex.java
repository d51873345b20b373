package vrelrt.loader;

import java.io.ByteArrayInputStream;
import java.io.DataInputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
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
 *   element: kind (byte), location, and if sealed: flags (byte), entryCount, entries...
 *   entry:   name, blob (int, 0 for a directory), size (long), timeKind (byte), time (long), signerSet (int, -1 none)
 *   signerSet: signerCount, then per signer: certPath (PkiPath bytes), hasTimestamp (byte), [time (long), tsaPath]
 * </pre>
 */
final class ArchiveIndex {
    final String mainClass;
    final List<Element> elements;
    final List<List<SignerRecord>> signerSets;

    /** One class-path element, and where its jar is or would be. */
    static final class Element {
        final byte kind;
        /** Relative to the archive's own URL, or absolute; empty for the archive itself. */
        final String location;
        final boolean multiRelease;
        final List<Entry> entries;

        Element(byte kind, String location, boolean multiRelease, List<Entry> entries) {
            this.kind = kind;
            this.location = location;
            this.multiRelease = multiRelease;
            this.entries = entries;
        }
    }

    static final class Entry {
        final String name;
        final int blob;
        final long size;
        final byte timeKind;
        final long time;
        final int signerSet;

        Entry(String name, int blob, long size, byte timeKind, long time, int signerSet) {
            this.name = name;
            this.blob = blob;
            this.size = size;
            this.timeKind = timeKind;
            this.time = time;
            this.signerSet = signerSet;
        }

        boolean isDirectory() {
            return blob == ArchiveLayout.NO_BLOB;
        }
    }

    /** A signer's certificate path, and the time stamp authority's if the signature was time-stamped. */
    static final class SignerRecord {
        final byte[] certPath;
        final long timestamp;
        final byte[] timestampPath;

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

    static ArchiveIndex parse(byte[] bytes) throws IOException {
        DataInputStream in = new DataInputStream(new ByteArrayInputStream(bytes));
        String mainClass = readString(in);
        // An element takes at least 5 bytes, an entry 29, a signer set 4, a signer 5.
        int elementCount = count(in, 5);
        List<Element> elements = new ArrayList<Element>(elementCount);
        for (int i = 0; i < elementCount; i++) {
            elements.add(readElement(in));
        }
        int setCount = count(in, 4);
        List<List<SignerRecord>> sets = new ArrayList<List<SignerRecord>>(setCount);
        for (int i = 0; i < setCount; i++) {
            int signers = count(in, 5);
            List<SignerRecord> set = new ArrayList<SignerRecord>(signers);
            for (int j = 0; j < signers; j++) {
                byte[] path = readBytes(in);
                boolean stamped = in.readByte() != 0;
                set.add(stamped ? new SignerRecord(path, in.readLong(), readBytes(in)) : new SignerRecord(path, 0, null));
            }
            sets.add(set);
        }
        if (in.read() != -1) {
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

    private static Element readElement(DataInputStream in) throws IOException {
        byte kind = in.readByte();
        String location = readString(in);
        if (kind != ArchiveLayout.ELEMENT_SEALED) {
            if (kind != ArchiveLayout.ELEMENT_PLAIN_JAR && kind != ArchiveLayout.ELEMENT_FOLDER) {
                throw new IOException("index holds a class-path element of unknown kind");
            }
            return new Element(kind, location, false, Collections.<Entry>emptyList());
        }
        byte flags = in.readByte();
        int entryCount = count(in, 29);
        List<Entry> entries = new ArrayList<Entry>(entryCount);
        for (int i = 0; i < entryCount; i++) {
            String name = readString(in);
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
        return new Element(kind, location, (flags & ArchiveLayout.FLAG_MULTI_RELEASE) != 0, entries);
    }

    /** A count, checked against the bytes left: each item takes at least minBytes. */
    private static int count(DataInputStream in, int minBytes) throws IOException {
        int count = in.readInt();
        if (count < 0 || count > in.available() / minBytes) {
            throw new IOException("index entry count is impossible");
        }
        return count;
    }

    private static byte[] readBytes(DataInputStream in) throws IOException {
        int length = in.readInt();
        if (length < 0 || length > in.available()) {
            throw new IOException("index string length is impossible");
        }
        byte[] bytes = new byte[length];
        in.readFully(bytes);
        return bytes;
    }

    private static String readString(DataInputStream in) throws IOException {
        return new String(readBytes(in), StandardCharsets.UTF_8);
    }
}
