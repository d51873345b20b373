package vrelrt.loader;

import java.io.IOException;
import java.security.GeneralSecurityException;

/**
 * The application inside the archive: its index, and each entry's bytes by
 * blob number, decrypted on each request into memory only.
 */
final class ApplicationEntries {
    final ArchiveIndex index;
    private final ArchiveReader archive;
    private final BlobCipher cipher;

    private ApplicationEntries(ArchiveReader archive, BlobCipher cipher, ArchiveIndex index) {
        this.archive = archive;
        this.cipher = cipher;
        this.index = index;
    }

    /** Reads the index, the first blob the cipher opens. */
    static ApplicationEntries open(ArchiveReader archive, BlobCipher cipher) throws LoaderFailure {
        byte[] index = openBlob(archive, cipher, ArchiveLayout.INDEX_BLOB);
        try {
            return new ApplicationEntries(archive, cipher, ArchiveIndex.parse(index));
        } catch (IOException e) {
            throw LoaderFailure.damaged(ArchiveLayout.blobEntry(ArchiveLayout.INDEX_BLOB) + " is malformed");
        }
    }

    /**
     * The decrypted bytes of a blob. An altered or missing blob ends the
     * process: the caller may be the JVM resolving a class, with no way to
     * report it, and the application cannot be trusted to carry on.
     */
    byte[] bytesOf(int blob) {
        try {
            return openBlob(archive, cipher, blob);
        } catch (LoaderFailure failure) {
            failure.reportAndHalt();
            throw new IllegalStateException("not reached");
        }
    }

    /** Fails if the blob is missing or was altered, or if the runtime has no room left for it. */
    private static byte[] openBlob(ArchiveReader archive, BlobCipher cipher, int blob) throws LoaderFailure {
        String name = ArchiveLayout.blobEntry(blob);
        int maxPlain = blob == ArchiveLayout.INDEX_BLOB ? ArchiveLayout.MAX_INDEX_BYTES : ArchiveLayout.MAX_ENTRY_BYTES;
        try {
            // The sealed bytes go straight to the cipher, which lets them go once decrypted.
            return cipher.open(blob, archive.sealedBlob(blob, maxPlain), maxPlain);
        } catch (OutOfMemoryError e) {
            throw new LoaderFailure(ExitCode.ARCHIVE_DAMAGED,
                    "cannot open " + name + ": this Java runtime has not enough memory left for it");
        } catch (BlobCipher.IntegrityException e) {
            throw LoaderFailure.damaged(name + " " + e.getMessage());
        } catch (GeneralSecurityException e) {
            throw LoaderFailure.rejected(e);
        } catch (IOException e) {
            throw LoaderFailure.damaged(e.getMessage());
        }
    }
}
