package probe;

import java.io.File;
import java.util.jar.JarFile;

/** Opens its own jar as a zip: what the packer warns about, since from the archive that file holds sealed entries. */
final class OwnJar {
    private OwnJar() {
    }

    static int entries() throws Exception {
        File jar = new File(OwnJar.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        try (JarFile file = new JarFile(jar)) {
            return file.size();
        }
    }
}
