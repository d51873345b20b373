package vrelrt.loader.format;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.security.CodeSigner;
import java.security.Timestamp;
import java.security.cert.CertPath;
import java.security.cert.CertificateFactory;
import java.util.Arrays;
import java.util.Collections;
import java.util.Date;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** What the packer's IndexWriter writes, ArchiveIndex reads back the same: each kind of element. */
class IndexRoundTripTest {
    /** One entry as written, unsigned. */
    static final class Written {
        final String name;
        final int blob;
        final long size;
        final byte timeKind;
        final long time;

        Written(String name, int blob, long size, byte timeKind, long time) {
            this.name = name;
            this.blob = blob;
            this.size = size;
            this.timeKind = timeKind;
            this.time = time;
        }
    }

    /** An element as written: its kind, location and what that kind holds. */
    static final class Element {
        final byte kind;
        final String location;
        final boolean flag;
        final byte[] digest;
        final List<Written> entries;

        Element(byte kind, String location, boolean flag, byte[] digest, Written... entries) {
            this.kind = kind;
            this.location = location;
            this.flag = flag;
            this.digest = digest;
            this.entries = Arrays.asList(entries);
        }

        void writeTo(IndexWriter writer) throws Exception {
            switch (kind) {
                case ArchiveLayout.ELEMENT_SEALED:
                    writer.sealedElement(location, flag, entries.size());
                    for (Written entry : entries) {
                        writer.entry(entry.name, entry.blob, entry.size, entry.timeKind, entry.time, null);
                    }
                    break;
                case ArchiveLayout.ELEMENT_PLAIN_JAR:
                    writer.plainJar(location, digest);
                    break;
                case ArchiveLayout.ELEMENT_FOLDER:
                    writer.folder(location, flag);
                    break;
                default:
                    writer.missing(location);
            }
        }
    }

    private static byte[] digest() {
        byte[] digest = new byte[ArchiveLayout.PLAIN_JAR_DIGEST_BYTES];
        for (int i = 0; i < digest.length; i++) {
            digest[i] = (byte) (0xA0 + i);
        }
        return digest;
    }

    static Stream<Arguments> elements() {
        return Stream.of(
                arguments("the main jar, sealed, with a file, a directory and each kind of time",
                        new Element(ArchiveLayout.ELEMENT_SEALED, "", false, null,
                                new Written("app/Main.class", 1, 1234, EntryTime.ABSOLUTE, 1700000000123L),
                                new Written("app/", ArchiveLayout.NO_BLOB, 0, EntryTime.NONE, 0),
                                new Written("app/local.txt", 2, 0, EntryTime.LOCAL, 1262347200L))),
                arguments("a sealed multi-release jar with names beyond ASCII and the largest entry",
                        new Element(ArchiveLayout.ELEMENT_SEALED, "lib/m\u00fcnchen.jar", true, null,
                                new Written("META-INF/versions/9/\u00e4.class", 7, ArchiveLayout.MAX_ENTRY_BYTES,
                                        EntryTime.ABSOLUTE, -1L))),
                arguments("a sealed jar without entries", new Element(ArchiveLayout.ELEMENT_SEALED, "empty.jar", false,
                        null)),
                arguments("a plain jar with its digest",
                        new Element(ArchiveLayout.ELEMENT_PLAIN_JAR, "lib/plain.jar", false, digest())),
                arguments("a folder whose code is admitted",
                        new Element(ArchiveLayout.ELEMENT_FOLDER, "plugins/", true, null)),
                arguments("a folder of resources only", new Element(ArchiveLayout.ELEMENT_FOLDER, "conf/", false, null)),
                arguments("a jar missing at packing",
                        new Element(ArchiveLayout.ELEMENT_MISSING, "/opt/absent/gone.jar", false, null)));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("elements")
    void eachKindReadsBackAsWritten(String name, Element written) throws Exception {
        IndexWriter writer = new IndexWriter("app.Main", 2);
        written.writeTo(writer);
        writer.missing("after.jar");
        ArchiveIndex index = ArchiveIndex.parse(writer.finish());

        assertEquals("app.Main", index.mainClass, name);
        assertEquals(2, index.elements.size(), name);
        assertEquals("after.jar", index.elements.get(1).location, name + ": the element after it");
        ArchiveIndex.Element read = index.elements.get(0);
        assertEquals(written.kind, read.kind, name);
        assertEquals(written.location, read.location, name);
        boolean sealed = written.kind == ArchiveLayout.ELEMENT_SEALED;
        assertEquals(sealed && written.flag, read.multiRelease, name + ": multi-release");
        assertEquals(written.kind == ArchiveLayout.ELEMENT_FOLDER && written.flag, read.admitsCode,
                name + ": admits code");
        if (written.digest == null) {
            assertNull(read.digest, name);
        } else {
            assertArrayEquals(written.digest, read.digest, name);
        }
        assertEquals(written.entries.size(), read.entries.size(), name);
        for (int i = 0; i < written.entries.size(); i++) {
            Written entry = written.entries.get(i);
            ArchiveIndex.Entry got = read.entries.get(i);
            String which = name + ": " + entry.name;
            assertEquals(entry.name, got.name, which);
            assertEquals(entry.blob, got.blob, which);
            assertEquals(entry.size, got.size, which);
            assertEquals(entry.timeKind, got.timeKind, which);
            assertEquals(entry.time, got.time, which);
            assertEquals(entry.blob == ArchiveLayout.NO_BLOB, got.isDirectory(), which);
            assertEquals(-1, got.signerSet, which);
        }
        assertEquals(Collections.emptyList(), index.signerSets, name);
    }

    @Test
    void equalSignersShareOneSetAndATimeStampKeepsItsTime() throws Exception {
        CertPath path = CertificateFactory.getInstance("X.509").generateCertPath(Collections.emptyList());
        CodeSigner[] plain = {new CodeSigner(path, null)};
        CodeSigner[] samePlain = {new CodeSigner(path, null)};
        Date stampedAt = new Date(1600000000000L);
        CodeSigner[] stamped = {new CodeSigner(path, new Timestamp(stampedAt, path))};

        IndexWriter writer = new IndexWriter("app.Main", 1);
        writer.sealedElement("", false, 4);
        writer.entry("a.class", 1, 1, EntryTime.NONE, 0, plain);
        writer.entry("b.class", 2, 1, EntryTime.NONE, 0, stamped);
        writer.entry("c.class", 3, 1, EntryTime.NONE, 0, samePlain);
        writer.entry("d.class", 4, 1, EntryTime.NONE, 0, null);
        ArchiveIndex index = ArchiveIndex.parse(writer.finish());

        List<ArchiveIndex.Entry> entries = index.elements.get(0).entries;
        assertEquals(Arrays.asList(0, 1, 0, -1), Arrays.asList(entries.get(0).signerSet, entries.get(1).signerSet,
                entries.get(2).signerSet, entries.get(3).signerSet), "each entry's signer set");
        assertEquals(2, index.signerSets.size(), "equal sets written once");
        ArchiveIndex.SignerRecord unstamped = index.signerSets.get(0).get(0);
        assertArrayEquals(path.getEncoded("PkiPath"), unstamped.certPath, "the signer's path");
        assertNull(unstamped.timestampPath, "no time stamp");
        ArchiveIndex.SignerRecord record = index.signerSets.get(1).get(0);
        assertEquals(stampedAt.getTime(), record.timestamp, "the time stamp's time");
        assertArrayEquals(path.getEncoded("PkiPath"), record.timestampPath, "the time stamp authority's path");
    }
}
