package vrelrt.packer.archive;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.util.Calendar;
import java.util.GregorianCalendar;
import java.util.Map;
import java.util.jar.JarOutputStream;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import vrelrt.loader.format.ArchiveHeader;
import vrelrt.loader.format.ArchiveLayout;

/**
 * Writes an archive. The archive is an ordinary jar, in this order:
 * <pre>
 *   META-INF/MANIFEST.MF   Main-Class: vrelrt.loader.Boot, and the application's
 *                          Add-Opens, Add-Exports, Enable-Native-Access (plaintext)
 *   vrelrt/loader/*.class  the loader (plaintext)
 *   META-INF/services/java.net.spi.URLStreamHandlerProvider  the loader's URL handler (plaintext)
 *   VREL-INF/header        magic, version, PBKDF2 iterations, salt, password verifier (plaintext)
 *   VREL-INF/data/N        blob N: the N-th file entry of the application's sealed jars, in
 *                          class-path order and in the jar's order within a jar (sealed)
 *   VREL-INF/index         blob 0: Main-Class, class path, entry names and their facts (sealed)
 * </pre>
 * A sealed blob is deflate, then the key file's cipher with an IV of its own,
 * then an HMAC-SHA256 tag over blob number and ciphertext (see BlobSealer).
 * Every entry is stored uncompressed with one fixed timestamp, so equal input
 * gives equal bytes no matter the zlib build or the clock.
 */
public final class ArchiveWriter implements AutoCloseable {
    /**
     * 1980-01-01 00:00:02 in local time, since zip stores local time: the
     * earliest moment a zip timestamp can hold that jar --date also accepts.
     */
    private static final long FIXED_TIME =
            new GregorianCalendar(1980, Calendar.JANUARY, 1, 0, 0, 2).getTimeInMillis();

    private final JarOutputStream jar;

    public ArchiveWriter(OutputStream out) throws IOException {
        this.jar = new JarOutputStream(out);
    }

    /** Attribute values are the jar's own, which its manifest parser has joined into one line each. */
    public void addManifest(String mainClass, Map<String, String> attributes) throws IOException {
        StringBuilder manifest = new StringBuilder("Manifest-Version: 1.0\r\n")
                .append("Main-Class: ").append(mainClass).append("\r\n")
                .append("Created-By: vrelrt packer\r\n");
        for (Map.Entry<String, String> attribute : attributes.entrySet()) {
            manifest.append(wrapped(attribute.getKey() + ": " + attribute.getValue()));
        }
        add("META-INF/MANIFEST.MF", manifest.append("\r\n").toString().getBytes(StandardCharsets.UTF_8));
    }

    public void addHandlerService() throws IOException {
        add(ArchiveLayout.HANDLER_SERVICE, (ArchiveLayout.HANDLER_PROVIDER + "\n").getBytes(StandardCharsets.UTF_8));
    }

    /** The loader's ArchiveHeader reads it back: magic, version, count, salt, verifier. */
    public void addHeader(int iterations, byte[] salt, byte[] verifier) throws IOException {
        add(ArchiveLayout.HEADER, ByteBuffer.allocate(ArchiveHeader.SIZE).put(ArchiveHeader.magic())
                .put(ArchiveHeader.VERSION).putInt(iterations).put(salt).put(verifier).array());
    }

    public void add(String name, byte[] data) throws IOException {
        CRC32 crc = new CRC32();
        crc.update(data);
        ZipEntry entry = new ZipEntry(name);
        entry.setMethod(ZipEntry.STORED);
        entry.setSize(data.length);
        entry.setCompressedSize(data.length);
        entry.setCrc(crc.getValue());
        entry.setTime(FIXED_TIME);
        jar.putNextEntry(entry);
        jar.write(data);
        jar.closeEntry();
    }

    @Override
    public void close() throws IOException {
        jar.close();
    }

    /** A manifest line holds at most 72 bytes; the rest continues on lines that start with a space. */
    private static String wrapped(String line) {
        byte[] utf8 = line.getBytes(StandardCharsets.UTF_8);
        StringBuilder out = new StringBuilder();
        int start = 0;
        int limit = 72;
        while (utf8.length - start > limit) {
            int end = start + limit;
            // Never split a character's UTF-8 bytes.
            while ((utf8[end] & 0xC0) == 0x80) {
                end--;
            }
            out.append(new String(utf8, start, end - start, StandardCharsets.UTF_8)).append("\r\n ");
            start = end;
            limit = 71;
        }
        return out.append(new String(utf8, start, utf8.length - start, StandardCharsets.UTF_8)).append("\r\n").toString();
    }
}
