package vrelrt.packer;

import java.io.IOException;
import java.nio.file.Path;
import java.security.CodeSigner;
import java.util.ArrayList;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.Manifest;
import vrelrt.loader.ArchiveLayout;

/**
 * One jar of the application as the archive keeps it: every entry, directory
 * entries too, each with its bytes, its size and time, and the signers the
 * runtime would give it. The jar is opened with verification and each entry
 * read to its end, so a signed jar whose signature fails is refused here
 * rather than failing when the class is loaded. Entries keep the jar's own
 * order, in which a JarFile of it lists them (scanners find classes, and
 * frameworks register them, in that order).
 */
final class ApplicationJar {
    final Path path;
    final Manifest manifest;
    final List<Entry> entries;

    static final class Entry {
        final String name;
        /** Null for a directory entry. */
        final byte[] data;
        final EntryTimes time;
        final CodeSigner[] signers;

        Entry(String name, byte[] data, EntryTimes time, CodeSigner[] signers) {
            this.name = name;
            this.data = data;
            this.time = time;
            this.signers = signers;
        }
    }

    private ApplicationJar(Path path, Manifest manifest, List<Entry> entries) {
        this.path = path;
        this.manifest = manifest;
        this.entries = Collections.unmodifiableList(entries);
    }

    boolean multiRelease() {
        String value = manifest == null ? null : manifest.getMainAttributes().getValue("Multi-Release");
        return Boolean.parseBoolean(value);
    }

    static ApplicationJar read(Path path) throws PackFailure {
        // A name the jar holds twice finds its last entry, as ZipFile finds it.
        Map<String, Entry> entries = new LinkedHashMap<String, Entry>();
        try (JarFile jar = new JarFile(path.toFile(), true)) {
            Manifest manifest = jar.getManifest();
            for (JarEntry entry : Collections.list(jar.entries())) {
                if (entry.isDirectory()) {
                    entries.put(entry.getName(), new Entry(entry.getName(), null, EntryTimes.of(entry), null));
                    continue;
                }
                byte[] data;
                try {
                    data = Streams.readAll(jar.getInputStream(entry));
                } catch (SecurityException e) {
                    throw new PackFailure("jar " + path + ": entry " + entry.getName() + " fails its signature check ("
                            + e.getMessage() + "); a signed jar is packed only when every signature holds");
                }
                if (data.length > ArchiveLayout.MAX_ENTRY_BYTES) {
                    throw new PackFailure("jar " + path + ": entry " + entry.getName() + " is larger than the "
                            + (ArchiveLayout.MAX_ENTRY_BYTES >> 20) + " MiB an archive entry may hold");
                }
                entries.put(entry.getName(), new Entry(entry.getName(), data, EntryTimes.of(entry),
                        entry.getCodeSigners()));
            }
            return new ApplicationJar(path, manifest, new ArrayList<Entry>(entries.values()));
        } catch (SecurityException e) {
            throw new PackFailure("jar " + path + ": its signature does not hold (" + e.getMessage() + ")");
        } catch (IOException e) {
            throw new PackFailure("jar " + path + ": cannot be read as a jar (" + e.getMessage() + ")");
        }
    }
}
