package vrelrt.loader.classpath;

import java.io.File;
import java.io.IOException;
import java.net.MalformedURLException;
import java.net.URL;
import java.nio.file.Files;
import java.security.CodeSigner;
import java.security.CodeSource;
import java.util.Locale;
import java.util.jar.Manifest;
import vrelrt.loader.protocol.PathCodec;

/**
 * A folder the Class-Path names, outside the archive, read as the runtime's
 * FileLoader reads one: a name is a file under it, never above it, with a
 * file: URL, no manifest and no signers. Nothing in it is verified, so it
 * serves resources only: a class or a service file there would run code
 * that anyone who can write the folder put there, unless the vendor packed
 * the folder as one whose code is admitted.
 */
final class FolderElement extends ClassPathElement<File> {
    private final URL location;
    private final File folder;
    private final CodeSource codeSource;
    private final boolean admitsCode;

    FolderElement(URL location, File folder, boolean admitsCode) {
        this.location = location;
        this.folder = folder;
        this.codeSource = new CodeSource(location, (CodeSigner[]) null);
        this.admitsCode = admitsCode;
    }

    @Override
    URL classPathUrl() {
        return location;
    }

    @Override
    Found<File> find(String name) {
        if (!admitsCode && isCode(name)) {
            return null;
        }
        File file;
        try {
            URL base = new URL(location, ".");
            if (!new URL(location, PathCodec.encode(name)).getFile().startsWith(base.getFile())) {
                return null;
            }
            file = new File(folder, name.replace('/', File.separatorChar));
            if (name.contains("..")) {
                file = file.getCanonicalFile();
                if (!file.getPath().startsWith(folder.getPath())) {
                    return null;
                }
            }
        } catch (IOException e) {
            return null;
        }
        return file.exists() ? new Found<File>(this, file, name) : null;
    }

    @Override
    URL urlOf(File file, String name) {
        try {
            return new URL(location, PathCodec.encode(name));
        } catch (MalformedURLException e) {
            return null;
        }
    }

    @Override
    byte[] bytesOf(File file) throws IOException {
        return Files.readAllBytes(file.toPath());
    }

    @Override
    CodeSource codeSourceOf(File file) {
        return codeSource;
    }

    @Override
    Manifest manifest() {
        return null;
    }

    /**
     * What would make the application's loader define code: a class, or a
     * service file naming one. Compared without case, as the folder of a
     * Windows shipment is.
     */
    private static boolean isCode(String name) {
        String lower = name.toLowerCase(Locale.ROOT);
        return lower.endsWith(".class") || lower.startsWith("meta-inf/services/");
    }
}
