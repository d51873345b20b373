package vrelrt.loader.format;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.security.CodeSigner;
import java.security.Timestamp;
import java.security.cert.CertPath;
import java.security.cert.CertificateFactory;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.Date;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Index bytes that are not what IndexWriter writes are refused with an
 * IOException, never read past their end or into an impossible array: an
 * index of one element of each kind and one time-stamped signer, laid out
 * field by field here, is cut short at each field and has its counts,
 * lengths, kinds and numbers made impossible.
 */
class MalformedIndexTest {
    private static final String ANY = null;

    /** The index's fields in order, each with a name a row can point at. */
    private static final class Layout {
        final List<String> names = new ArrayList<String>();
        final List<byte[]> values = new ArrayList<byte[]>();

        Layout add(String name, byte[] value) {
            names.add(name);
            values.add(value);
            return this;
        }

        Layout u8(String name, int value) {
            return add(name, new byte[] {(byte) value});
        }

        Layout int32(String name, int value) {
            return add(name, ByteBuffer.allocate(4).putInt(value).array());
        }

        Layout int64(String name, long value) {
            return add(name, ByteBuffer.allocate(8).putLong(value).array());
        }

        Layout counted(String name, byte[] value) {
            return int32(name + " length", value.length).add(name, value);
        }

        Layout text(String name, String value) {
            return counted(name, value.getBytes(StandardCharsets.UTF_8));
        }

        /** The bytes, with the named field holding another value. */
        byte[] with(String name, byte[] value) {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            for (int i = 0; i < names.size(); i++) {
                byte[] field = names.get(i).equals(name) ? value : values.get(i);
                out.write(field, 0, field.length);
            }
            return out.toByteArray();
        }

        byte[] bytes() {
            return with(null, null);
        }

        int offsetOf(String name) {
            int offset = 0;
            for (int i = 0; !names.get(i).equals(name); i++) {
                offset += values.get(i).length;
            }
            return offset;
        }

        int sizeOf(String name) {
            return values.get(names.indexOf(name)).length;
        }
    }

    private static final byte[] DIGEST = new byte[ArchiveLayout.PLAIN_JAR_DIGEST_BYTES];

    private static CertPath emptyPath() throws Exception {
        return CertificateFactory.getInstance("X.509").generateCertPath(Collections.emptyList());
    }

    private static Layout reference() throws Exception {
        byte[] path = emptyPath().getEncoded("PkiPath");
        return new Layout().text("Main-Class", "m").int32("element count", 4)
                .u8("sealed kind", ArchiveLayout.ELEMENT_SEALED).text("sealed location", "").u8("sealed flags", 0)
                .int32("entry count", 1).text("entry name", "e").int32("entry blob", 1).int64("entry size", 3)
                .u8("entry time kind", EntryTime.ABSOLUTE).int64("entry time", 5).int32("entry signer set", 0)
                .u8("plain kind", ArchiveLayout.ELEMENT_PLAIN_JAR).text("plain location", "p.jar")
                .add("plain digest", DIGEST)
                .u8("folder kind", ArchiveLayout.ELEMENT_FOLDER).text("folder location", "f/").u8("folder flags", 1)
                .u8("missing kind", ArchiveLayout.ELEMENT_MISSING).text("missing location", "x.jar")
                .int32("signer set count", 1).int32("signer count", 1).counted("certificate path", path)
                .u8("time stamp flag", 1).int64("time stamp time", 7).counted("time stamp authority's path", path);
    }

    @Test
    void theLayoutIsWhatTheWriterWrites() throws Exception {
        CertPath path = emptyPath();
        IndexWriter writer = new IndexWriter("m", 4);
        writer.sealedElement("", false, 1);
        writer.entry("e", 1, 3, EntryTime.ABSOLUTE, 5,
                new CodeSigner[] {new CodeSigner(path, new Timestamp(new Date(7), path))});
        writer.plainJar("p.jar", DIGEST);
        writer.folder("f/", true);
        writer.missing("x.jar");
        assertArrayEquals(reference().bytes(), writer.finish());
        assertEquals(4, ArchiveIndex.parse(reference().bytes()).elements.size());
    }

    static Stream<Arguments> cuts() throws Exception {
        Layout layout = reference();
        List<Arguments> cuts = new ArrayList<Arguments>();
        for (String field : layout.names) {
            int offset = layout.offsetOf(field);
            cuts.add(arguments("cut before the " + field, offset));
            if (layout.sizeOf(field) > 1) {
                cuts.add(arguments("cut inside the " + field, offset + layout.sizeOf(field) / 2));
            }
        }
        return cuts.stream();
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cuts")
    void cutShort(String name, int length) throws Exception {
        byte[] cut = Arrays.copyOf(reference().bytes(), length);
        assertThrows(IOException.class, () -> ArchiveIndex.parse(cut), name);
    }

    private static byte[] int32(int value) {
        return ByteBuffer.allocate(4).putInt(value).array();
    }

    private static byte[] int64(long value) {
        return ByteBuffer.allocate(8).putLong(value).array();
    }

    /** (case, the field, what it holds instead, the refusal: ANY where the bytes after it decide) */
    static Stream<Arguments> impossible() {
        String count = "index entry count is impossible";
        String length = "index string length is impossible";
        String entry = "index entry e is impossible";
        String signerSet = "index names a signer set it does not hold";
        return Stream.of(
                arguments("a negative element count", "element count", int32(-1), count),
                arguments("more elements than bytes", "element count", int32(Integer.MAX_VALUE), count),
                arguments("one element more than written", "element count", int32(5), ANY),
                arguments("one element less than written", "element count", int32(3), ANY),
                arguments("a negative entry count", "entry count", int32(-1), count),
                arguments("more entries than bytes", "entry count", int32(Integer.MAX_VALUE), count),
                arguments("one entry more than written", "entry count", int32(2), ANY),
                arguments("more signer sets than bytes", "signer set count", int32(Integer.MAX_VALUE), count),
                arguments("more signers than bytes", "signer count", int32(Integer.MAX_VALUE), count),
                arguments("a negative Main-Class length", "Main-Class length", int32(-1), length),
                arguments("a Main-Class past the end", "Main-Class length", int32(Integer.MAX_VALUE), length),
                arguments("an entry name past the end", "entry name length", int32(1 << 20), length),
                arguments("a negative certificate path length", "certificate path length", int32(-5), length),
                arguments("a time stamp path past the end", "time stamp authority's path length", int32(3), length),
                arguments("an element of kind 4", "sealed kind", new byte[] {4},
                        "index holds a class-path element of unknown kind"),
                arguments("an element of kind 255", "folder kind", new byte[] {(byte) 0xff},
                        "index holds a class-path element of unknown kind"),
                arguments("a negative blob", "entry blob", int32(-1), entry),
                arguments("a negative size", "entry size", int64(-1), entry),
                arguments("a size past the largest entry", "entry size", int64(ArchiveLayout.MAX_ENTRY_BYTES + 1L),
                        entry),
                arguments("a signer set past the last", "entry signer set", int32(1), signerSet),
                arguments("a signer set below none", "entry signer set", int32(-2), signerSet));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("impossible")
    void impossibleFields(String name, String field, byte[] value, String refusal) throws Exception {
        byte[] bytes = reference().with(field, value);
        IOException refused = assertThrows(IOException.class, () -> ArchiveIndex.parse(bytes), name);
        if (refusal != null) {
            assertEquals(refusal, refused.getMessage(), name);
        }
    }

    @Test
    void bytesAfterTheLastSignerSet() throws Exception {
        byte[] bytes = Arrays.copyOf(reference().bytes(), reference().bytes().length + 1);
        IOException refused = assertThrows(IOException.class, () -> ArchiveIndex.parse(bytes));
        assertEquals("index has bytes after its last entry", refused.getMessage());
    }

    @Test
    void anEntrySignedBySetsTheIndexDoesNotHold() throws Exception {
        IndexWriter writer = new IndexWriter("m", 1);
        writer.sealedElement("", false, 1);
        writer.entry("e", 1, 3, EntryTime.NONE, 0, null);
        byte[] bytes = writer.finish();
        // The last field of the entry before the (empty) signer sets is its set, -1; name set 0 instead.
        System.arraycopy(int32(0), 0, bytes, bytes.length - 8, 4);
        IOException refused = assertThrows(IOException.class, () -> ArchiveIndex.parse(bytes));
        assertEquals("index names a signer set it does not hold", refused.getMessage());
    }
}
