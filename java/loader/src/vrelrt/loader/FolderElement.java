package vrelrt.loader;

import java.io.File;
import java.io.IOException;
import java.net.MalformedURLException;
import java.net.URL;
import java.nio.file.Files;
import java.security.CodeSigner;
import java.security.CodeSource;
import java.util.Locale;
import java.util.jar.Manifest;

/**
 * A folder the Class-Path names, outside the archive, read as the runtime's
 * FileLoader reads one: a name is a file under it, never above it, with a
 * file: URL, no manifest and no signers. Nothing in it is verified, so it
 * serves resources only: a class or a service file there would run code
 * that anyone who can write the folder put there, unless the vendor packed
 * the folder as one whose code is admitted.
 */
final class FolderElement extends ClassPathElement {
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
    Found find(String name) {
        if (!admitsCode && isCode(name)) {
            return null;
        }
        final URL url;
        final File file;
        try {
            URL base = new URL(location, ".");
            url = new URL(location, PathCodec.encode(name));
            if (!url.getFile().startsWith(base.getFile())) {
                return null;
            }
            File candidate = new File(folder, name.replace('/', File.separatorChar));
            if (name.contains("..")) {
                candidate = candidate.getCanonicalFile();
                if (!candidate.getPath().startsWith(folder.getPath())) {
                    return null;
                }
            }
            file = candidate;
        } catch (MalformedURLException e) {
            return null;
        } catch (IOException e) {
            return null;
        }
        if (!file.exists()) {
            return null;
        }
        return new Found() {
            @Override
            URL url() {
                return url;
            }

            @Override
            byte[] bytes() throws IOException {
                return Files.readAllBytes(file.toPath());
            }

            @Override
            CodeSource codeSource() {
                return codeSource;
            }

            @Override
            Manifest manifest() {
                return null;
            }
        };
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
