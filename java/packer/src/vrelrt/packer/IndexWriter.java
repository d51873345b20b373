package vrelrt.packer;

import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.List;

/**
 * The plaintext of blob 0, as the loader's ArchiveIndex reads it: the
 * application's Main-Class and Class-Path (empty if it had none), then the
 * names of its entries in blob order. A count or string length is a
 * big-endian int, strings are UTF-8.
 */
final class IndexWriter {
    private IndexWriter() {
    }

    static byte[] bytes(String mainClass, String classPath, List<String> names) {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        try (DataOutputStream out = new DataOutputStream(bytes)) {
            writeString(out, mainClass);
            writeString(out, classPath);
            out.writeInt(names.size());
            for (String name : names) {
                writeString(out, name);
            }
        } catch (IOException e) {
            throw new IllegalStateException("writing to memory cannot fail", e);
        }
        return bytes.toByteArray();
    }

    private static void writeString(DataOutputStream out, String value) throws IOException {
        byte[] utf8 = value.getBytes(StandardCharsets.UTF_8);
        out.writeInt(utf8.length);
        out.write(utf8);
    }
}
