package vrelrt.loader.protocol;

import java.io.IOException;
import java.nio.file.attribute.FileTime;
import java.security.CodeSigner;
import java.security.cert.Certificate;
import java.util.ArrayList;
import java.util.List;
import java.util.jar.Attributes;
import java.util.jar.JarEntry;
import java.util.jar.Manifest;
import vrelrt.loader.jar.SealedJar;
import vrelrt.loader.format.ArchiveIndex;
import vrelrt.loader.format.EntryTime;

/**
 * An entry of a JarFileView, as an entry of the runtime's jar file of a
 * jar: URL answers: its own name (a versioned entry's under
 * META-INF/versions/N too), its size and its time from the jar, its manifest
 * section, and its signers once the entry has been read to its end through
 * the same jar file, as the runtime's verifier gives them. What the index
 * does not keep (compressed size, CRC, method, extra field, comment) is
 * unknown, as in an entry not yet written.
 */
final class JarFileViewEntry extends JarEntry {
    final ArchiveIndex.Entry entry;
    private final JarFileView owner;

    JarFileViewEntry(ArchiveIndex.Entry entry, JarFileView owner) {
        super(entry.name);
        this.entry = entry;
        this.owner = owner;
        setSize(entry.size);
        long time = EntryTime.millis(entry.timeKind, entry.time);
        if (entry.timeKind == EntryTime.ABSOLUTE) {
            // Kept as the extended timestamp the jar had, which no time zone changes.
            setLastModifiedTime(FileTime.fromMillis(time));
        } else if (time != -1) {
            // The local date and time the jar held, which getTime() reads again in the zone of the moment.
            setTime(time);
        }
    }

    boolean isOf(SealedJar jar) {
        return owner.jar() == jar;
    }

    /** The entry's own name in the jar, as JarEntry.getRealName() gives it (Java 10 on). */
    public String getRealName() {
        return entry.name;
    }

    @Override
    public Attributes getAttributes() throws IOException {
        Manifest manifest = owner.getManifest();
        return manifest == null ? null : manifest.getAttributes(getName());
    }

    @Override
    public CodeSigner[] getCodeSigners() {
        CodeSigner[] signers = owner.verifiedSigners(entry);
        return signers == null ? null : signers.clone();
    }

    @Override
    public Certificate[] getCertificates() {
        CodeSigner[] signers = owner.verifiedSigners(entry);
        if (signers == null) {
            return null;
        }
        List<Certificate> certificates = new ArrayList<Certificate>();
        for (CodeSigner signer : signers) {
            certificates.addAll(signer.getSignerCertPath().getCertificates());
        }
        return certificates.toArray(new Certificate[0]);
    }
}
