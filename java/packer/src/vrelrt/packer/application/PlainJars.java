package vrelrt.packer.application;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import vrelrt.loader.format.ArchiveLayout;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.staging.Staging;

/**
 * The jars kept plain go beside the archive, at the path their Class-Path
 * entry names relative to the main jar, so the loader finds them relative to
 * the archive wherever the shipment is. They are staged with the archive.
 */
public final class PlainJars {
    private PlainJars() {
    }

    public static void stage(ApplicationClassPath classPath, Path archive, Staging staging) throws PackFailure {
        Path folder = archive.toAbsolutePath().getParent();
        for (ApplicationClassPath.Element element : classPath.elements) {
            if (element.kind != ArchiveLayout.ELEMENT_PLAIN_JAR || element.copyTo == null) {
                continue;
            }
            Path target = folder.resolve(element.copyTo).normalize();
            if (sameFile(target, element.file)) {
                continue;
            }
            staging.copy(element.file, target, "plain jar");
        }
    }

    private static boolean sameFile(Path a, Path b) {
        try {
            return Files.exists(a) && Files.isSameFile(a, b);
        } catch (IOException e) {
            return false;
        }
    }
}
