package vrelrt.loader.jar;

import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.IOException;
import java.net.URL;
import java.security.CodeSigner;
import java.security.CodeSource;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.jar.Manifest;
import vrelrt.loader.format.ArchiveIndex;

/**
 * One jar of the application, sealed in the archive: its entries as the
 * index lists them (in the jar's own order, directory entries too), found as
 * JarFile finds them (a name, else the directory entry of the name with a
 * slash; in a multi-release jar a name outside META-INF first under the
 * highest version this runtime allows, {@link Versions}), its manifest, its
 * entries' signers and code sources, and each entry's bytes, decrypted on
 * every request. It knows where the jar is, or would be, beside the archive,
 * and nothing of URLs, class loaders or connections.
 */
public final class SealedJar {
    private static final String MANIFEST = "META-INF/MANIFEST.MF";

    /** Where the jar is, or would be, beside the archive: the archive's own URL for the main jar. */
    public final URL location;
    /** The file the jar is sealed in. */
    public final File archive;
    /** The main jar, whose URL is the archive file's own, which holds the loader's entries besides. */
    public final boolean isArchiveFile;
    public final Versions versions;
    private final ApplicationEntries entries;
    private final List<ArchiveIndex.Entry> inOrder;
    private final Map<String, ArchiveIndex.Entry> byName = new HashMap<String, ArchiveIndex.Entry>();
    private final CodeSigner[][] signerSets;
    /** By signer set, one past: [0] unsigned. */
    private final CodeSource[] codeSources;
    private volatile Manifest manifest;
    private volatile boolean manifestRead;

    public SealedJar(ArchiveIndex.Element element, URL location, File archive, ApplicationEntries entries,
            CodeSigner[][] signerSets, int runtimeFeature) {
        this.location = location;
        this.archive = archive;
        this.isArchiveFile = element.location.isEmpty();
        this.entries = entries;
        this.inOrder = element.entries;
        for (ArchiveIndex.Entry entry : element.entries) {
            byName.put(entry.name, entry);
        }
        this.versions = Versions.of(element.multiRelease, element.entries, runtimeFeature);
        this.signerSets = signerSets;
        this.codeSources = new CodeSource[signerSets.length + 1];
        codeSources[0] = new CodeSource(location, (CodeSigner[]) null);
        for (int i = 0; i < signerSets.length; i++) {
            codeSources[i + 1] = new CodeSource(location, signerSets[i]);
        }
    }

    /** The entry for a name: versioned as the class loader looks, or as a URL to the entry asks. */
    public ArchiveIndex.Entry resolve(String name, boolean versioned) {
        if (versioned && !name.startsWith("META-INF/")) {
            for (int version : versions.honoured) {
                ArchiveIndex.Entry entry = lookup(Versions.PREFIX + version + "/" + name);
                if (entry != null) {
                    return entry;
                }
            }
        }
        return lookup(name);
    }

    /** The entry of exactly that name, as ZipFile reads an entry it is handed. */
    public ArchiveIndex.Entry exactly(String name) {
        return byName.get(name);
    }

    /** The jar's entries in its own order, directories too. */
    public List<ArchiveIndex.Entry> entries() {
        return inOrder;
    }

    /** A fresh copy of the entry's bytes, which the caller may clear. */
    public byte[] bytesOf(ArchiveIndex.Entry entry) {
        return entry.isDirectory() ? new byte[0] : entries.bytesOf(entry.blob);
    }

    /** The entry's signers as its jar's verifier confirms them; null when unsigned. */
    public CodeSigner[] signersOf(ArchiveIndex.Entry entry) {
        return entry.signerSet < 0 ? null : signerSets[entry.signerSet];
    }

    /** What a class of the entry is defined with: the jar's location and the entry's signers. */
    public CodeSource codeSourceOf(ArchiveIndex.Entry entry) {
        return codeSources[entry.signerSet + 1];
    }

    public Manifest manifest() throws IOException {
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
}
