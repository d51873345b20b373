package vrelrt.packer.application;

import java.io.IOException;
import java.nio.file.Path;
import java.security.CodeSigner;
import java.util.ArrayList;
import java.util.Collections;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.Manifest;
import vrelrt.loader.format.ArchiveLayout;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.Streams;
import vrelrt.packer.base.SystemReason;

/**
 * One jar of the application as the archive keeps it: every entry, directory
 * entries too, each with its bytes, its size and time, and the signers the
 * runtime would give it. Entries keep the jar's own order, in which a
 * JarFile of it lists them (scanners find classes, and frameworks register
 * them, in that order). They are read one at a time, each through the
 * ceiling an archive entry may hold, so a jar of any size packs in a small
 * heap and an oversized entry is refused after at most that many bytes. The
 * jar is opened with verification and each entry read to its end, so a
 * signed jar whose signature fails is refused here rather than failing when
 * the class is loaded.
 */
public final class ApplicationJar implements AutoCloseable {
    final Path path;
    final Manifest manifest;
    /** Each name once: a name the jar holds twice finds its last entry, as ZipFile finds it. */
    public final List<String> names;
    private final JarFile jar;

    public static final class Entry {
        public final String name;
        public final boolean directory;
        public final int size;
        public final EntryTimes time;
        public final CodeSigner[] signers;
        private byte[] data;

        Entry(String name, byte[] data, EntryTimes time, CodeSigner[] signers) {
            this.name = name;
            this.directory = data == null;
            this.size = data == null ? 0 : data.length;
            this.data = data;
            this.time = time;
            this.signers = signers;
        }

        /** The bytes, until taken. */
        public byte[] data() {
            return data;
        }

        /** The bytes, handed over: the entry keeps none, so they can go as soon as their taker is done. */
        public byte[] take() {
            byte[] taken = data;
            data = null;
            return taken;
        }
    }

    private ApplicationJar(Path path, JarFile jar, Manifest manifest, List<String> names) {
        this.path = path;
        this.jar = jar;
        this.manifest = manifest;
        this.names = Collections.unmodifiableList(names);
    }

    public static ApplicationJar open(Path path) throws PackFailure {
        JarFile jar = null;
        try {
            jar = new JarFile(path.toFile(), true);
            LinkedHashSet<String> names = new LinkedHashSet<String>();
            for (JarEntry entry : Collections.list(jar.entries())) {
                names.add(entry.getName());
            }
            ApplicationJar opened = new ApplicationJar(path, jar, jar.getManifest(), new ArrayList<String>(names));
            jar = null;
            return opened;
        } catch (SecurityException e) {
            throw new PackFailure("jar " + path + ": its signature does not hold (" + e.getMessage() + ")");
        } catch (IOException e) {
            throw new PackFailure("jar " + path + ": cannot be read as a jar (" + SystemReason.of(e) + ")");
        } finally {
            closeQuietly(jar);
        }
    }

    public boolean multiRelease() {
        String value = manifest == null ? null : manifest.getMainAttributes().getValue("Multi-Release");
        return Boolean.parseBoolean(value);
    }

    public Entry read(String name) throws PackFailure {
        JarEntry entry = jar.getJarEntry(name);
        try {
            if (entry.isDirectory()) {
                return new Entry(name, null, EntryTimes.of(entry), null);
            }
            byte[] data = Streams.readAtMost(jar.getInputStream(entry), ArchiveLayout.MAX_ENTRY_BYTES, entry.getSize());
            if (data == null) {
                throw tooLarge(path, name);
            }
            return new Entry(name, data, EntryTimes.of(entry), entry.getCodeSigners());
        } catch (SecurityException e) {
            throw new PackFailure("jar " + path + ": entry " + name + " fails its signature check ("
                    + e.getMessage() + "); a signed jar is packed only when every signature holds");
        } catch (IOException e) {
            throw new PackFailure("jar " + path + ": entry " + name + " cannot be read (" + SystemReason.of(e) + ")");
        }
    }

    static PackFailure tooLarge(Path jar, String name) {
        return new PackFailure("jar " + jar + ": entry " + name + " is larger than the "
                + (ArchiveLayout.MAX_ENTRY_BYTES >> 20) + " MiB an archive entry may hold");
    }

    @Override
    public void close() {
        closeQuietly(jar);
    }

    private static void closeQuietly(JarFile jar) {
        if (jar != null) {
            try {
                jar.close();
            } catch (IOException ignored) {
                // Only read from: nothing is lost.
            }
        }
    }
}
