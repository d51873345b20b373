package vrelrt.packer;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.util.Calendar;
import java.util.GregorianCalendar;
import java.util.jar.JarOutputStream;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import vrelrt.loader.ArchiveHeader;
import vrelrt.loader.ArchiveLayout;

/**
 * Writes an archive. The archive is an ordinary jar, in this order:
 * <pre>
 *   META-INF/MANIFEST.MF   Main-Class: vrelrt.loader.Boot (plaintext)
 *   vrelrt/loader/*.class  the loader (plaintext)
 *   VREL-INF/header        magic, version, PBKDF2 iterations, salt, password verifier (plaintext)
 *   VREL-INF/index         blob 0: Main-Class, Class-Path, entry names (sealed)
 *   VREL-INF/data/N        blob N: the N-th application entry, classes and resources alike (sealed)
 * </pre>
 * A sealed blob is deflate, then the key file's cipher with an IV of its own,
 * then an HMAC-SHA256 tag over blob number and ciphertext (see BlobSealer).
 * Every entry is stored uncompressed with one fixed timestamp, so equal input
 * gives equal bytes no matter the zlib build or the clock.
 */
final class ArchiveWriter implements AutoCloseable {
    /**
     * 1980-01-01 00:00:02 in local time, since zip stores local time: the
     * earliest moment a zip timestamp can hold that jar --date also accepts.
     */
    private static final long FIXED_TIME =
            new GregorianCalendar(1980, Calendar.JANUARY, 1, 0, 0, 2).getTimeInMillis();

    private final JarOutputStream jar;

    ArchiveWriter(OutputStream out) throws IOException {
        this.jar = new JarOutputStream(out);
    }

    void addManifest(String mainClass) throws IOException {
        String manifest = "Manifest-Version: 1.0\r\n"
                + "Main-Class: " + mainClass + "\r\n"
                + "Created-By: vrelrt packer\r\n"
                + "\r\n";
        add("META-INF/MANIFEST.MF", manifest.getBytes(StandardCharsets.UTF_8));
    }

    /** The loader's ArchiveHeader reads it back: magic, version, count, salt, verifier. */
    void addHeader(int iterations, byte[] salt, byte[] verifier) throws IOException {
        add(ArchiveLayout.HEADER, ByteBuffer.allocate(ArchiveHeader.SIZE).put(ArchiveHeader.magic())
                .put(ArchiveHeader.VERSION).putInt(iterations).put(salt).put(verifier).array());
    }

    void add(String name, byte[] data) throws IOException {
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
}
