package vrelrt.loader;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.net.MalformedURLException;
import java.net.URL;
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
 * resources have vrel: URLs, which SealedResourceHandler opens.
 */
final class SealedElement extends ClassPathElement {
    private static final String MANIFEST = "META-INF/MANIFEST.MF";
    private static final String VERSIONS = "META-INF/versions/";
    /** JarFile's base version: versions from 8 up count, on a runtime after 8. */
    private static final int BASE_VERSION = 8;

    final URL location;
    private final ApplicationEntries entries;
    private final Map<String, ArchiveIndex.Entry> byName = new HashMap<String, ArchiveIndex.Entry>();
    private final boolean multiRelease;
    /** The versions this runtime honours, highest first; empty unless multi-release. */
    private final int[] versions;
    private final CodeSource[] codeSources;
    private volatile Manifest manifest;
    private volatile boolean manifestRead;

    SealedElement(ArchiveIndex.Element element, URL location, ApplicationEntries entries, CodeSigner[][] signerSets,
            int runtimeFeature) {
        this.location = location;
        this.entries = entries;
        for (ArchiveIndex.Entry entry : element.entries) {
            byName.put(entry.name, entry);
        }
        this.multiRelease = element.multiRelease;
        this.versions = multiRelease ? versions(element.entries, runtimeFeature) : new int[0];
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

    byte[] bytesOf(ArchiveIndex.Entry entry) {
        return entry.isDirectory() ? new byte[0] : entries.bytesOf(entry.blob);
    }

    URL urlOf(String encodedName) {
        return SealedResourceHandler.urlFor(location, encodedName);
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
    private static int versionOf(String name) {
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
            return urlOf(PathCodec.encode(urlName));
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
}
