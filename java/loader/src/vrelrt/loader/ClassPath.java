package vrelrt.loader;

import java.io.File;
import java.net.MalformedURLException;
import java.net.URISyntaxException;
import java.net.URL;
import java.net.URLStreamHandler;
import java.security.CodeSigner;
import java.util.ArrayList;
import java.util.List;

/**
 * The application's class path from the index: its elements in the order
 * the packer found the runtime would search them, each located relative to
 * the archive as the jar it came from was relative to the main jar. A
 * Class-Path entry that was missing at packing is listed and never
 * searched, so nothing put there later runs.
 */
final class ClassPath {
    final List<ClassPathElement> elements = new ArrayList<ClassPathElement>();
    final List<SealedElement> sealed = new ArrayList<SealedElement>();

    private ClassPath() {
    }

    /** jarHandler holds the sealed jars' URLs; archiveFile is the file archive names. */
    static ClassPath of(ApplicationEntries entries, URL archive, File archiveFile, URLStreamHandler jarHandler)
            throws LoaderFailure {
        CodeSigner[][] signers = SignerSets.decode(entries.index.signerSets);
        // A runtime of unknown release gets a multi-release jar's base entries.
        int feature = JavaRelease.feature(8);
        ClassPath path = new ClassPath();
        for (ArchiveIndex.Element element : entries.index.elements) {
            URL location;
            try {
                location = SealedElement.locationOf(element.location, archive);
            } catch (MalformedURLException e) {
                // As the runtime skips a Class-Path entry it cannot make a URL of.
                continue;
            }
            if (element.kind == ArchiveLayout.ELEMENT_MISSING) {
                path.elements.add(new MissingElement(location));
            } else if (element.kind == ArchiveLayout.ELEMENT_SEALED) {
                SealedElement sealed = new SealedElement(element, location, archiveFile, entries, signers, feature,
                        jarHandler);
                path.sealed.add(sealed);
                path.elements.add(sealed);
            } else {
                File file = fileOf(location);
                if (file == null) {
                    continue;
                }
                path.elements.add(element.kind == ArchiveLayout.ELEMENT_FOLDER
                        ? new FolderElement(location, file, element.admitsCode)
                        : new PlainJarElement(location, file, element.digest));
            }
        }
        return path;
    }

    private static File fileOf(URL url) {
        if (!"file".equals(url.getProtocol())) {
            return null;
        }
        try {
            return new File(url.toURI());
        } catch (URISyntaxException | IllegalArgumentException e) {
            return new File(url.getPath());
        }
    }
}
