package vrelrt.packer.runtime;

import java.io.IOException;
import java.net.URI;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.FileSystem;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.Collections;
import java.util.Set;
import java.util.TreeSet;

/**
 * What a runtime image's lib/modules holds, read as the JDK documents for
 * reading another runtime's modules from any JDK: through that image's own
 * lib/jrt-fs.jar, the jrt file system with java.home set to the image
 * (JEP 220). On Java 9 and later the runtime's own jrt provider takes
 * java.home and loads the image's jar itself; on Java 8 the class loader
 * over the jar supplies the provider. The image's own jar reads its own
 * format, whatever release made it, and jlink puts one in every image.
 */
final class ImageModules {
    /** Where HotSpot reads an image's own options, which jlink --add-options stores. */
    static final String OPTIONS_RESOURCE = "/modules/java.base/jdk/internal/vm/options";

    /** The modules the image holds. */
    final Set<String> names;
    /** java.base's target platform (windows-amd64), or null when it names none. */
    final String javaBaseTarget;
    /** The image's own options as stored, or null when it carries none. */
    final String options;

    private ImageModules(Set<String> names, String javaBaseTarget, String options) {
        this.names = Collections.unmodifiableSet(names);
        this.javaBaseTarget = javaBaseTarget;
        this.options = options;
    }

    static ImageModules read(Path image, Path jrtFsJar) throws IOException {
        URL[] jar = {jrtFsJar.toUri().toURL()};
        try (URLClassLoader loader = new URLClassLoader(jar, null);
                FileSystem modules = FileSystems.newFileSystem(URI.create("jrt:/"),
                        Collections.singletonMap("java.home", image.toAbsolutePath().toString()), loader)) {
            Set<String> names = new TreeSet<String>();
            try (DirectoryStream<Path> listed = Files.newDirectoryStream(modules.getPath("/modules"))) {
                for (Path module : listed) {
                    names.add(module.getFileName().toString());
                }
            }
            Path moduleInfo = modules.getPath("/modules/java.base/module-info.class");
            String target = Files.exists(moduleInfo) ? ModuleTarget.of(Files.readAllBytes(moduleInfo)) : null;
            String options;
            try {
                options = new String(Files.readAllBytes(modules.getPath(OPTIONS_RESOURCE)), StandardCharsets.UTF_8);
            } catch (NoSuchFileException none) {
                options = null;
            }
            return new ImageModules(names, target, options);
        }
    }
}
