package vrelrt.loader;

import java.io.ByteArrayInputStream;
import java.io.DataInputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * What blob 0 decrypts to: the application's Main-Class and Class-Path (empty
 * if it had none), then the names of the application's entries in blob order.
 * Keeping names here, encrypted, means the archive's own entry names reveal
 * nothing about the application.
 * Encoding: a count or string length is a big-endian int, strings are UTF-8
 * (the packer's IndexWriter writes it).
 */
final class ArchiveIndex {
    final String mainClass;
    final String classPath;
    private final Map<String, Integer> blobByName = new HashMap<String, Integer>();

    private ArchiveIndex(String mainClass, String classPath, List<String> names) {
        this.mainClass = mainClass;
        this.classPath = classPath;
        for (int i = 0; i < names.size(); i++) {
            blobByName.put(names.get(i), i + 1);
        }
    }

    /** The blob holding the named entry, or -1 if the application has no such entry. */
    int blobOf(String name) {
        Integer blob = blobByName.get(name);
        return blob == null ? -1 : blob;
    }

    static ArchiveIndex parse(byte[] bytes) throws IOException {
        DataInputStream in = new DataInputStream(new ByteArrayInputStream(bytes));
        String mainClass = readString(in);
        String classPath = readString(in);
        int count = in.readInt();
        // Each name takes at least its 4-byte length.
        if (count < 0 || count > in.available() / 4) {
            throw new IOException("index entry count is impossible");
        }
        List<String> names = new ArrayList<String>(count);
        for (int i = 0; i < count; i++) {
            names.add(readString(in));
        }
        if (in.read() != -1) {
            throw new IOException("index has bytes after its last entry");
        }
        return new ArchiveIndex(mainClass, classPath, names);
    }

    private static String readString(DataInputStream in) throws IOException {
        int length = in.readInt();
        if (length < 0 || length > in.available()) {
            throw new IOException("index string length is impossible");
        }
        byte[] utf8 = new byte[length];
        in.readFully(utf8);
        return new String(utf8, StandardCharsets.UTF_8);
    }
}
