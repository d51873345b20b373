package vrelrt.loader.protocol;

import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.security.CodeSigner;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Enumeration;
import java.util.HashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.Manifest;
import java.util.stream.Stream;
import java.util.zip.ZipEntry;
import vrelrt.loader.jar.SealedJar;
import vrelrt.loader.jar.Versions;
import vrelrt.loader.format.ArchiveIndex;

/**
 * A read-only JarFile of one sealed jar, which a jar: connection to it
 * returns, answering as the runtime's jar file of a jar: URL does: it lists
 * what the index lists, in the jar's order, directory entries too, finds an
 * entry under its own name, and decrypts an entry only when it is read.
 * Opened with #runtime, a multi-release jar finds an entry as the runtime's
 * own loader does; otherwise its base entries.
 * JarFile needs a real zip file to stand on: the archive is one, and the
 * runtime shares its opened file among all who open it. Every public method
 * that reads entries is answered here, so nothing reads the archive's own
 * entries through it; isMultiRelease() and getVersion() are final in
 * JarFile and answer for the archive file, which is not multi-release.
 */
final class JarFileView extends JarFile {
    /** Per sealed jar, the jar files connections that use caches share: [base, #runtime]. */
    private static final Map<SealedJar, JarFileView[]> SHARED = new HashMap<SealedJar, JarFileView[]>();

    private final SealedJar jar;
    private final boolean versioned;
    /** Entries read to their end, whose signers the verifier has then confirmed. */
    private final Set<String> verified = Collections.newSetFromMap(new ConcurrentHashMap<String, Boolean>());
    private volatile boolean closed;
    private Manifest manifest;
    private boolean manifestRead;

    private JarFileView(SealedJar jar, boolean versioned) throws IOException {
        super(jar.archive, false);
        this.jar = jar;
        this.versioned = versioned;
    }

    /** A jar file of its own, which the caller closes. */
    static JarFileView open(SealedJar jar, boolean versioned) throws IOException {
        return new JarFileView(jar, versioned);
    }

    /** As the runtime names the JarFile of a jar: URL's jar: its file's path. */
    static String fileNameOf(SealedJar jar) {
        String file = jar.location.getFile();
        String path = PathCodec.decode(file);
        return new File(path == null ? file : path).getPath();
    }

    /** The jar file that connections using caches share, until someone closes it, as the runtime's. */
    static JarFileView shared(SealedJar jar, boolean versioned) throws IOException {
        synchronized (SHARED) {
            JarFileView[] both = SHARED.get(jar);
            if (both == null) {
                both = new JarFileView[2];
                SHARED.put(jar, both);
            }
            int which = versioned ? 1 : 0;
            if (both[which] == null) {
                both[which] = new JarFileView(jar, versioned);
            }
            return both[which];
        }
    }

    @Override
    public String getName() {
        return fileNameOf(jar);
    }

    @Override
    public String toString() {
        return getName();
    }

    @Override
    public String getComment() {
        ensureOpen();
        return null;
    }

    @Override
    public int size() {
        ensureOpen();
        return jar.entries().size();
    }

    @Override
    public ZipEntry getEntry(String name) {
        return getJarEntry(name);
    }

    @Override
    public JarEntry getJarEntry(String name) {
        ensureOpen();
        ArchiveIndex.Entry entry = jar.resolve(name, versioned);
        return entry == null ? null : new JarFileViewEntry(entry, this);
    }

    @Override
    public Enumeration<JarEntry> entries() {
        return Collections.enumeration(all());
    }

    @Override
    public Stream<JarEntry> stream() {
        return all().stream();
    }

    /**
     * As JarFile's (Java 9 on): a multi-release jar lists each name once, as
     * the entry the jar file finds for it (this runtime's with #runtime, the
     * base one otherwise), and leaves out the versions above that; any other
     * jar every entry.
     */
    public Stream<JarEntry> versionedStream() {
        if (!jar.versions.multiRelease) {
            return stream();
        }
        int highest = versioned ? jar.versions.runtimeFeature : Versions.BASE_VERSION;
        Set<String> names = new LinkedHashSet<String>();
        for (ArchiveIndex.Entry entry : jar.entries()) {
            String name = Versions.baseName(entry.name, highest);
            if (name != null) {
                names.add(name);
            }
        }
        List<JarEntry> found = new ArrayList<JarEntry>();
        for (String name : names) {
            JarEntry entry = getJarEntry(name);
            if (entry != null) {
                found.add(entry);
            }
        }
        return found.stream();
    }

    @Override
    public InputStream getInputStream(ZipEntry requested) throws IOException {
        ensureOpen();
        ArchiveIndex.Entry entry = requested instanceof JarFileViewEntry && ((JarFileViewEntry) requested).isOf(jar)
                ? ((JarFileViewEntry) requested).entry : jar.exactly(requested.getName());
        return entry == null ? null : streamOf(entry);
    }

    @Override
    public synchronized Manifest getManifest() throws IOException {
        ensureOpen();
        if (!manifestRead) {
            Manifest own = jar.manifest();
            // Each jar file has its own copy, as each JarFile reads its own.
            manifest = own == null ? null : new Manifest(own);
            manifestRead = true;
        }
        return manifest;
    }

    @Override
    public void close() throws IOException {
        closed = true;
        synchronized (SHARED) {
            JarFileView[] both = SHARED.get(jar);
            if (both != null && both[versioned ? 1 : 0] == this) {
                both[versioned ? 1 : 0] = null;
            }
        }
        super.close();
    }

    /**
     * The entry a lookup found, under its own name: a versioned entry too,
     * as the runtime's jar: connections name it.
     */
    JarFileViewEntry entryFor(ArchiveIndex.Entry entry) {
        return new JarFileViewEntry(entry, this);
    }

    /** A fresh decrypted stream; read to its end, the entry's signers hold from then on in this jar file. */
    InputStream streamOf(final ArchiveIndex.Entry entry) {
        InputStream bytes = new ByteArrayInputStream(jar.bytesOf(entry));
        if (jar.signersOf(entry) == null) {
            return bytes;
        }
        return new FilterInputStream(bytes) {
            @Override
            public int read() throws IOException {
                return atEnd(super.read());
            }

            @Override
            public int read(byte[] into, int offset, int length) throws IOException {
                return atEnd(super.read(into, offset, length));
            }

            private int atEnd(int read) {
                if (read == -1) {
                    verified.add(entry.name);
                }
                return read;
            }
        };
    }

    SealedJar jar() {
        return jar;
    }

    CodeSigner[] verifiedSigners(ArchiveIndex.Entry entry) {
        return verified.contains(entry.name) ? jar.signersOf(entry) : null;
    }

    private List<JarEntry> all() {
        ensureOpen();
        List<JarEntry> all = new ArrayList<JarEntry>(jar.entries().size());
        for (ArchiveIndex.Entry entry : jar.entries()) {
            all.add(new JarFileViewEntry(entry, this));
        }
        return all;
    }

    private void ensureOpen() {
        if (closed) {
            throw new IllegalStateException("zip file closed");
        }
    }
}
