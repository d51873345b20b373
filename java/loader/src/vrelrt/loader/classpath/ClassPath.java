package vrelrt.loader.classpath;

import java.io.File;
import java.net.MalformedURLException;
import java.net.URISyntaxException;
import java.net.URL;
import java.security.CodeSigner;
import java.util.ArrayList;
import java.util.List;
import vrelrt.loader.base.JavaRelease;
import vrelrt.loader.base.LoaderFailure;
import vrelrt.loader.format.ArchiveIndex;
import vrelrt.loader.format.ArchiveLayout;
import vrelrt.loader.jar.ApplicationEntries;
import vrelrt.loader.jar.SealedJar;
import vrelrt.loader.jar.SignerSets;

/**
 * The application's class path from the index: its elements in the order
 * the packer found the runtime would search them, each located relative to
 * the archive as the jar it came from was relative to the main jar. A
 * Class-Path entry that was missing at packing is listed among the
 * loader's URLs and never searched, so nothing put there later runs.
 */
public final class ClassPath {
    /** What a lookup searches, in order. */
    final List<ClassPathElement<?>> elements = new ArrayList<ClassPathElement<?>>();
    /** What the application's loader lists as its URLs, in order: the elements' and the missing jars'. */
    final List<URL> urls = new ArrayList<URL>();
    /** The jars sealed in the archive, which the jar: handler serves. */
    public final List<SealedJar> sealed = new ArrayList<SealedJar>();

    private ClassPath() {
    }

    /** archiveFile is the file the archive's URL names. */
    public static ClassPath of(ApplicationEntries entries, URL archive, File archiveFile) throws LoaderFailure {
        CodeSigner[][] signers = SignerSets.decode(entries.index.signerSets);
        // A runtime of unknown release gets a multi-release jar's base entries.
        int feature = JavaRelease.feature(8);
        ClassPath path = new ClassPath();
        for (ArchiveIndex.Element element : entries.index.elements) {
            URL location;
            try {
                location = locationOf(element.location, archive);
            } catch (MalformedURLException e) {
                // As the runtime skips a Class-Path entry it cannot make a URL of.
                continue;
            }
            if (element.kind == ArchiveLayout.ELEMENT_MISSING) {
                path.urls.add(location);
                continue;
            }
            ClassPathElement<?> searched;
            if (element.kind == ArchiveLayout.ELEMENT_SEALED) {
                SealedJar jar = new SealedJar(element, location, archiveFile, entries, signers, feature);
                path.sealed.add(jar);
                searched = new SealedJarElement(jar);
            } else {
                File file = fileOf(location);
                if (file == null) {
                    continue;
                }
                searched = element.kind == ArchiveLayout.ELEMENT_FOLDER
                        ? new FolderElement(location, file, element.admitsCode)
                        : new PlainJarElement(location, file, element.digest);
            }
            path.elements.add(searched);
            path.urls.add(searched.classPathUrl());
        }
        return path;
    }

    /**
     * The application's class loader over this class path: the system class
     * loader itself where the runtime made it of the loader's own class (the
     * runtime's option), so that the application's classes are the system
     * loader's as from its jars; else a loader of its own below the platform
     * loader, the system loader's parent.
     */
    public ClassLoader loader() {
        ClassLoader system = ClassLoader.getSystemClassLoader();
        if (system instanceof ArchiveClassLoader && ((ArchiveClassLoader) system).open(this)) {
            return system;
        }
        return new ArchiveClassLoader(this, system.getParent());
    }

    /** Where a packed jar's classes say they come from: the file the jar would have been. */
    private static URL locationOf(String location, URL archive) throws MalformedURLException {
        return location.isEmpty() ? archive : new URL(archive, location);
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
