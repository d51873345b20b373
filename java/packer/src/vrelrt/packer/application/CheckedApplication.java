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

    private CheckedApplication(Path mainJar, ApplicationClassPath classPath, ManifestRules rules) {
        this.mainJar = mainJar;
        this.classPath = classPath;
        this.rules = rules;
    }

    public static CheckedApplication of(PackerOptions options) throws PackFailure {
        Path mainJar = options.applicationJar;
        if (Files.isDirectory(mainJar)) {
            throw new PackFailure("application jar " + mainJar + ": is a folder, not a jar");
        }
        ApplicationClassPath classPath = ApplicationClassPath.discover(mainJar, options.plainJars, options.codeFolders);
        ManifestRules rules = ManifestRules.of(mainJar, classPath.elements.get(0).manifest);
        boolean found = false;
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
                found = found || scan(element.file, classFile, element.kind == ArchiveLayout.ELEMENT_SEALED);
            }
        }
        if (!found) {
            throw new PackFailure("application jar " + mainJar + ": its Main-Class " + rules.mainClass
                    + " is in none of the jars and folders of its class path (no " + classFile + ")");
        }
        return new CheckedApplication(mainJar, classPath, rules);
    }

    /** Whether the jar holds classFile; refuses an entry of a sealed jar declared past the ceiling. */
    private static boolean scan(Path file, String classFile, boolean sealed) throws PackFailure {
        try (JarFile jar = new JarFile(file.toFile(), false)) {
            boolean holds = false;
            for (JarEntry entry : Collections.list(jar.entries())) {
                if (sealed && entry.getSize() > ArchiveLayout.MAX_ENTRY_BYTES) {
                    throw ApplicationJar.tooLarge(file, entry.getName());
                }
                holds = holds || entry.getName().equals(classFile);
            }
            return holds;
        } catch (IOException e) {
            throw new PackFailure("jar " + file + ": cannot be read as a jar (" + SystemReason.of(e) + ")");
        }
    }
}
