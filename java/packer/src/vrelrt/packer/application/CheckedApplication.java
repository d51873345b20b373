package vrelrt.packer.application;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Collections;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import vrelrt.loader.format.ArchiveLayout;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.SystemReason;
import vrelrt.packer.options.PackerOptions;

/**
 * The application as it will be packed, checked before anything is written:
 * its class path, what its manifest asks of the runtime, a Main-Class that
 * one of the class path's jars or folders holds (else every user would get
 * "Could not find or load main class"), and no entry declared larger than
 * an archive entry may hold. An entry whose jar lies about its size is still
 * stopped at the ceiling while it is read.
 */
public final class CheckedApplication {
    final Path mainJar;
    public final ApplicationClassPath classPath;
    public final ManifestRules rules;
    /** The entries the sealed jars hold, and the sizes they declare: what packing's progress counts up to. */
    public final long sealedEntries;
    public final long sealedBytes;

    private CheckedApplication(Path mainJar, ApplicationClassPath classPath, ManifestRules rules, long[] sealed) {
        this.mainJar = mainJar;
        this.classPath = classPath;
        this.rules = rules;
        this.sealedEntries = sealed[0];
        this.sealedBytes = sealed[1];
    }

    public static CheckedApplication of(PackerOptions options) throws PackFailure {
        Path mainJar = options.applicationJar;
        if (Files.isDirectory(mainJar)) {
            throw new PackFailure("application jar " + mainJar + ": is a folder, not a jar");
        }
        ApplicationClassPath classPath = ApplicationClassPath.discover(mainJar, options.plainJars, options.codeFolders);
        ManifestRules rules = ManifestRules.of(mainJar, classPath.elements.get(0).manifest);
        boolean found = false;
        long[] sealed = new long[2];
        String classFile = rules.mainClass.replace('.', '/') + ".class";
        for (ApplicationClassPath.Element element : classPath.elements) {
            if (element.kind == ArchiveLayout.ELEMENT_FOLDER) {
                if (Files.isRegularFile(element.file.resolve(classFile)) && !element.admitsCode) {
                    throw new PackFailure("application jar " + mainJar + ": its Main-Class " + rules.mainClass
                            + " is in the folder " + element.file + ", whose classes are used only with --admit-code");
                }
                found = found || Files.isRegularFile(element.file.resolve(classFile));
                continue;
            }
            if (element.kind != ArchiveLayout.ELEMENT_MISSING) {
                found = scan(element.file, classFile, element.kind == ArchiveLayout.ELEMENT_SEALED ? sealed : null)
                        || found;
            }
        }
        if (!found) {
            throw new PackFailure("application jar " + mainJar + ": its Main-Class " + rules.mainClass
                    + " is in none of the jars and folders of its class path (no " + classFile + ")");
        }
        return new CheckedApplication(mainJar, classPath, rules, sealed);
    }

    /**
     * Whether the jar holds classFile. For a sealed jar, sealed is given:
     * an entry declared past the ceiling is refused, and its entries and
     * declared sizes are counted into it.
     */
    private static boolean scan(Path file, String classFile, long[] sealed) throws PackFailure {
        try (JarFile jar = new JarFile(file.toFile(), false)) {
            boolean holds = false;
            for (JarEntry entry : Collections.list(jar.entries())) {
                if (sealed != null && entry.getSize() > ArchiveLayout.MAX_ENTRY_BYTES) {
                    throw ApplicationJar.tooLarge(file, entry.getName());
                }
                if (sealed != null) {
                    sealed[0]++;
                    sealed[1] += Math.max(entry.getSize(), 0);
                }
                holds = holds || entry.getName().equals(classFile);
            }
            return holds;
        } catch (IOException e) {
            throw new PackFailure("jar " + file + ": cannot be read as a jar (" + SystemReason.of(e) + ")");
        }
    }
}
