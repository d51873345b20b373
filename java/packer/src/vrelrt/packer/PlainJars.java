package vrelrt.packer;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import vrelrt.loader.ArchiveLayout;

/**
 * The jars kept plain go beside the archive, at the path their Class-Path
 * entry names relative to the main jar, so the loader finds them relative to
 * the archive wherever the shipment is.
 */
final class PlainJars {
    private PlainJars() {
    }

    static void copy(ApplicationClassPath classPath, Path archive) throws PackFailure {
        Path folder = archive.toAbsolutePath().getParent();
        for (ApplicationClassPath.Element element : classPath.elements) {
            if (element.kind != ArchiveLayout.ELEMENT_PLAIN_JAR || element.copyTo == null) {
                continue;
            }
            Path target = folder.resolve(element.copyTo).normalize();
            try {
                if (Files.exists(target) && Files.isSameFile(target, element.file)) {
                    continue;
                }
                Files.createDirectories(target.getParent());
                Files.copy(element.file, target, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.COPY_ATTRIBUTES);
            } catch (IOException e) {
                throw new PackFailure("plain jar " + element.file + ": cannot be copied to " + target + " ("
                        + e.getMessage() + ")");
            }
        }
    }
}
