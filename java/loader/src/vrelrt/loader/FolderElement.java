package vrelrt.loader;

import java.io.File;
import java.io.IOException;
import java.net.MalformedURLException;
import java.net.URL;
import java.nio.file.Files;
import java.security.CodeSigner;
import java.security.CodeSource;
import java.util.jar.Manifest;

/**
 * A folder the Class-Path names, outside the archive, read as the runtime's
 * FileLoader reads one: a name is a file under it, never above it, with a
 * file: URL, no manifest and no signers.
 */
final class FolderElement extends ClassPathElement {
    private final URL location;
    private final File folder;
    private final CodeSource codeSource;

    FolderElement(URL location, File folder) {
        this.location = location;
        this.folder = folder;
        this.codeSource = new CodeSource(location, (CodeSigner[]) null);
    }

    @Override
    URL classPathUrl() {
        return location;
    }

    @Override
    Found find(String name) {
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
}
