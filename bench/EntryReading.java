package vrelrt.loader.jar;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Enumeration;
import java.util.List;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import vrelrt.loader.cipher.BlobCipher;
import vrelrt.loader.cipher.CipherLookup;
import vrelrt.loader.format.ArchiveHeader;
import vrelrt.loader.format.ArchiveIndex;
import vrelrt.loader.format.ArchiveLayout;
import vrelrt.loader.format.ArchiveReader;
import vrelrt.loader.key.CipherSettings;
import vrelrt.loader.key.KeyLines;
import vrelrt.loader.key.KeyMaterial;

/**
 * One side of bench/entry_reading.py, in a runtime of its own: every entry of
 * an application read as the runtime's class loader reads a jar's (JarFile,
 * an array of the entry's size filled from its inflating stream), or as the
 * loader reads the archive's (ApplicationEntries.bytesOf), PASSES times over.
 * Prints one line per pass: the nanoseconds it took and the bytes it read.
 *
 *   EntryReading jar PASSES JAR...
 *   EntryReading archive PASSES ARCHIVE KEY_FILE
 *
 * Opening (the jars' directories; the archive's key derivation, cipher and
 * index) comes before the first pass and is not timed.
 */
public final class EntryReading {
    private EntryReading() {
    }

    interface Pass {
        long read() throws IOException;
    }

    public static void main(String[] args) throws Exception {
        int passes = Integer.parseInt(args[1]);
        Pass pass = args[0].equals("jar") ? jars(Arrays.copyOfRange(args, 2, args.length))
                : archive(new File(args[2]), new File(args[3]));
        for (int i = 0; i < passes; i++) {
            long started = System.nanoTime();
            long bytes = pass.read();
            System.out.println((System.nanoTime() - started) + " " + bytes);
        }
    }

    private static Pass jars(String[] paths) throws IOException {
        final List<JarFile> jars = new ArrayList<JarFile>();
        for (String path : paths) {
            jars.add(new JarFile(path));
        }
        return new Pass() {
            @Override
            public long read() throws IOException {
                long bytes = 0;
                for (JarFile jar : jars) {
                    for (Enumeration<JarEntry> e = jar.entries(); e.hasMoreElements(); ) {
                        JarEntry entry = e.nextElement();
                        if (!entry.isDirectory()) {
                            bytes += readAsTheRuntimeDoes(jar, entry).length;
                        }
                    }
                }
                return bytes;
            }
        };
    }

    /** As the runtime's class loader reads a class from a jar: an array of the entry's size, filled. */
    private static byte[] readAsTheRuntimeDoes(JarFile jar, JarEntry entry) throws IOException {
        byte[] bytes = new byte[(int) entry.getSize()];
        try (InputStream in = jar.getInputStream(entry)) {
            int length = 0;
            while (length < bytes.length) {
                int n = in.read(bytes, length, bytes.length - length);
                if (n < 0) {
                    throw new IOException(entry.getName() + " is shorter than it says");
                }
                length += n;
            }
        }
        return bytes;
    }

    private static Pass archive(File file, File keyFile) throws Exception {
        final ApplicationEntries entries = open(file, keyLines(keyFile));
        final List<Integer> blobs = new ArrayList<Integer>();
        for (ArchiveIndex.Element element : entries.index.elements) {
            for (ArchiveIndex.Entry entry : element.entries) {
                if (!entry.isDirectory()) {
                    blobs.add(entry.blob);
                }
            }
        }
        return new Pass() {
            @Override
            public long read() {
                long bytes = 0;
                for (int blob : blobs) {
                    bytes += entries.bytesOf(blob).length;
                }
                return bytes;
            }
        };
    }

    /** The loader's own steps from the key fields to the index, without the guard. */
    private static ApplicationEntries open(File file, List<byte[]> keyLines) throws Exception {
        CipherSettings settings = CipherSettings.fromLines(keyLines);
        ArchiveReader archive = ArchiveReader.open(file);
        ArchiveHeader header = archive.header();
        CipherLookup lookup = CipherLookup.start();
        lookup.settings(settings);
        KeyMaterial keys = KeyMaterial.derive(settings, header.salt(), header.iterations);
        settings.forgetPassword();
        BlobCipher cipher = new BlobCipher(settings, keys, lookup);
        return ApplicationEntries.open(archive, cipher, ApplicationEntries.sealed(archive, ArchiveLayout.INDEX_BLOB));
    }

    private static List<byte[]> keyLines(File keyFile) throws Exception {
        return KeyLines.split(Files.readAllBytes(keyFile.toPath()), KeyLines.Ending.LF_OR_CR_LF);
    }
}
