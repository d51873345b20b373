package vrelrt.packer;

import java.io.IOException;
import java.nio.file.Path;
import java.util.Collections;
import java.util.Map;
import java.util.TreeMap;
import java.util.jar.Attributes;
import java.util.jar.JarFile;
import java.util.jar.Manifest;
import java.util.zip.ZipEntry;
import vrelrt.loader.ArchiveLayout;

/**
 * The application jar as the packer needs it: the manifest attributes the
 * loader must honour and every file entry's bytes. Entries are sorted by name
 * so the archive does not depend on the jar's entry order.
 */
final class ApplicationJar {
    final String mainClass;
    final String classPath;
    final Map<String, byte[]> entries;

    private ApplicationJar(String mainClass, String classPath, Map<String, byte[]> entries) {
        this.mainClass = mainClass;
        this.classPath = classPath;
        this.entries = Collections.unmodifiableMap(entries);
    }

    static ApplicationJar read(Path path) throws PackFailure {
        try (JarFile jar = new JarFile(path.toFile(), false)) {
            Manifest manifest = jar.getManifest();
            Attributes attributes = manifest == null ? new Attributes() : manifest.getMainAttributes();
            String mainClass = attributes.getValue(Attributes.Name.MAIN_CLASS);
            if (mainClass == null || mainClass.trim().isEmpty()) {
                throw new PackFailure("application jar " + path + ": has no Main-Class in its manifest");
            }
            String classPath = attributes.getValue(Attributes.Name.CLASS_PATH);
            Map<String, byte[]> entries = new TreeMap<String, byte[]>();
            for (ZipEntry entry : Collections.list(jar.entries())) {
                if (!entry.isDirectory()) {
                    byte[] data = Streams.readAll(jar.getInputStream(entry));
                    if (data.length > ArchiveLayout.MAX_ENTRY_BYTES) {
                        throw new PackFailure("application jar " + path + ": entry " + entry.getName() + " is larger than the "
                                + (ArchiveLayout.MAX_ENTRY_BYTES >> 20) + " MiB an archive entry may hold");
                    }
                    entries.put(entry.getName(), data);
                }
            }
            return new ApplicationJar(mainClass.trim(), classPath == null ? "" : classPath, entries);
        } catch (IOException e) {
            throw new PackFailure("application jar " + path + ": cannot be read as a jar (" + e.getMessage() + ")");
        }
    }
}
