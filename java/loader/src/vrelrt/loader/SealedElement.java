package vrelrt.loader;

import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.IOException;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLStreamHandler;
import java.security.CodeSigner;
import java.security.CodeSource;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.TreeSet;
import java.util.jar.Manifest;

/**
 * A jar of the application, sealed in the archive. Lookups follow JarFile:
 * a name finds its entry or, failing that, the directory entry of the name
 * with a slash; in a multi-release jar a name outside META-INF first finds
 * the entry under the highest META-INF/versions/N the runtime allows. Its
 * resources have the jar: URLs the runtime would give them from the plain
 * jar, held by the jar: handler it is given (which it knows only as a
 * URLStreamHandler: the handler and its connections look elements up, never
 * the other way round).
 */
final class SealedElement extends ClassPathElement {
    private static final String MANIFEST = "META-INF/MANIFEST.MF";
    private static final String VERSIONS = "META-INF/versions/";
    /** JarFile's base version: versions from 8 up count, on a runtime after 8. */
    static final int BASE_VERSION = 8;

    /** Where the jar is, or would be, beside the archive: the archive's own URL for the main jar. */
    final URL location;
    /** The path the plain jar has, as a JarFile of it is named. */
    final String fileName;
    /** The file the jar is sealed in. */
    final File archive;
    final boolean multiRelease;
    final int runtimeFeature;
    private final boolean isArchiveFile;
    private final String locationText;
    private final URLStreamHandler handler;
    private final ApplicationEntries entries;
    private final List<ArchiveIndex.Entry> inOrder;
    private final Map<String, ArchiveIndex.Entry> byName = new HashMap<String, ArchiveIndex.Entry>();
    /** The versions this runtime honours, highest first; empty unless multi-release. */
    private final int[] versions;
    private final CodeSigner[][] signerSets;
    private final CodeSource[] codeSources;
    private volatile Manifest manifest;
    private volatile boolean manifestRead;

    SealedElement(ArchiveIndex.Element element, URL location, File archive, ApplicationEntries entries,
            CodeSigner[][] signerSets, int runtimeFeature, URLStreamHandler handler) {
        this.location = location;
        this.locationText = location.toString();
        this.archive = archive;
        this.isArchiveFile = element.location.isEmpty();
        this.fileName = fileNameOf(location);
        this.handler = handler;
        this.entries = entries;
        this.inOrder = element.entries;
        for (ArchiveIndex.Entry entry : element.entries) {
            byName.put(entry.name, entry);
        }
        this.multiRelease = element.multiRelease;
        this.runtimeFeature = runtimeFeature;
        this.versions = multiRelease ? versions(element.entries, runtimeFeature) : new int[0];
        this.signerSets = signerSets;
        this.codeSources = new CodeSource[signerSets.length + 1];
        codeSources[0] = new CodeSource(location, (CodeSigner[]) null);
        for (int i = 0; i < signerSets.length; i++) {
            codeSources[i + 1] = new CodeSource(location, signerSets[i]);
        }
    }

    @Override
    Found find(String name) {
        ArchiveIndex.Entry entry = resolve(name, true);
        if (entry == null) {
            return null;
        }
        // The runtime names a multi-release jar's resources by the entry they are.
        return new SealedFound(entry, multiRelease ? entry.name : name);
    }

    /** The entry for a name: versioned as the class loader looks, or as a URL to the entry asks. */
    ArchiveIndex.Entry resolve(String name, boolean versioned) {
        if (versioned && !name.startsWith("META-INF/")) {
            for (int version : versions) {
                ArchiveIndex.Entry entry = lookup(VERSIONS + version + "/" + name);
                if (entry != null) {
                    return entry;
                }
            }
        }
        return lookup(name);
    }

    /** The entry of exactly that name, as ZipFile reads an entry it is handed. */
    ArchiveIndex.Entry exactly(String name) {
        return byName.get(name);
    }

    /** The jar's entries in its own order, directories too. */
    List<ArchiveIndex.Entry> entries() {
        return inOrder;
    }

    byte[] bytesOf(ArchiveIndex.Entry entry) {
        return entry.isDirectory() ? new byte[0] : entries.bytesOf(entry.blob);
    }

    /** The entry's signers as its jar's verifier confirms them; null when unsigned. */
    CodeSigner[] signersOf(ArchiveIndex.Entry entry) {
        return entry.signerSet < 0 ? null : signerSets[entry.signerSet];
    }

    /**
     * Whether the loader answers a jar: URL into this jar. The archive file
     * answers for itself where the main jar has no such entry: its own
     * entries are the loader's, as the runtime's loader found them.
     */
    boolean answersFor(JarEntryUrl url) {
        if (!isArchiveFile || url.encodedEntry.isEmpty()) {
            return true;
        }
        String name = url.entryName();
        return name != null && resolve(name, url.runtimeVersioned) != null;
    }

    /** The jar as its class loader lists it: jar:JAR!/, whose connection leads to its JarFile. */
    @Override
    URL classPathUrl() {
        return JarEntryUrl.url(locationText, "", handler);
    }

    Manifest manifest() throws IOException {
        if (!manifestRead) {
            synchronized (this) {
                if (!manifestRead) {
                    ArchiveIndex.Entry entry = manifestEntry();
                    manifest = entry == null ? null : new Manifest(new ByteArrayInputStream(bytesOf(entry)));
                    manifestRead = true;
                }
            }
        }
        return manifest;
    }

    /** As JarFile finds it: the exact name, else the same name in another case. */
    private ArchiveIndex.Entry manifestEntry() {
        ArchiveIndex.Entry entry = byName.get(MANIFEST);
        if (entry != null) {
            return entry;
        }
        for (Map.Entry<String, ArchiveIndex.Entry> candidate : byName.entrySet()) {
            if (candidate.getKey().toUpperCase(Locale.ENGLISH).equals(MANIFEST)) {
                return candidate.getValue();
            }
        }
        return null;
    }

    private ArchiveIndex.Entry lookup(String name) {
        ArchiveIndex.Entry entry = byName.get(name);
        if (entry == null && !name.isEmpty() && !name.endsWith("/")) {
            entry = byName.get(name + "/");
        }
        return entry;
    }

    private static int[] versions(List<ArchiveIndex.Entry> entries, int runtimeFeature) {
        TreeSet<Integer> found = new TreeSet<Integer>(Collections.reverseOrder());
        if (runtimeFeature > BASE_VERSION) {
            for (ArchiveIndex.Entry entry : entries) {
                int version = versionOf(entry.name);
                if (version >= BASE_VERSION && version <= runtimeFeature) {
                    found.add(version);
                }
            }
        }
        List<Integer> list = new ArrayList<Integer>(found);
        int[] result = new int[list.size()];
        for (int i = 0; i < result.length; i++) {
            result[i] = list.get(i);
        }
        return result;
    }

    /** N of META-INF/versions/N/..., or -1. */
    static int versionOf(String name) {
        if (!name.startsWith(VERSIONS)) {
            return -1;
        }
        int end = name.indexOf('/', VERSIONS.length());
        if (end <= VERSIONS.length() || end - VERSIONS.length() > 9) {
            return -1;
        }
        int version = 0;
        for (int i = VERSIONS.length(); i < end; i++) {
            char c = name.charAt(i);
            if (c < '0' || c > '9') {
                return -1;
            }
            version = version * 10 + (c - '0');
        }
        return version;
    }

    private final class SealedFound extends Found {
        private final ArchiveIndex.Entry entry;
        private final String urlName;

        SealedFound(ArchiveIndex.Entry entry, String urlName) {
            this.entry = entry;
            this.urlName = urlName;
        }

        @Override
        URL url() {
            return JarEntryUrl.url(locationText, urlName, handler);
        }

        @Override
        byte[] bytes() {
            return bytesOf(entry);
        }

        @Override
        CodeSource codeSource() {
            return codeSources[entry.signerSet + 1];
        }

        @Override
        Manifest manifest() throws IOException {
            return SealedElement.this.manifest();
        }
    }

    /** Where a packed jar's classes say they come from: the file the jar would have been. */
    static URL locationOf(String location, URL archive) throws MalformedURLException {
        return location.isEmpty() ? archive : new URL(archive, location);
    }

    /** As the runtime names the JarFile of a jar: URL's jar: its file's path. */
    private static String fileNameOf(URL location) {
        String path = PathCodec.decode(location.getFile());
        return new File(path == null ? location.getFile() : path).getPath();
    }
}
