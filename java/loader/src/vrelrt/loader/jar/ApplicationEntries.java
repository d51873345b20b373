package vrelrt.loader.jar;

import java.io.IOException;
import java.security.GeneralSecurityException;
import java.util.Arrays;
import vrelrt.loader.base.ExitCode;
import vrelrt.loader.base.LoaderFailure;
import vrelrt.loader.cipher.BlobCipher;
import vrelrt.loader.format.ArchiveIndex;
import vrelrt.loader.format.ArchiveLayout;
import vrelrt.loader.format.ArchiveReader;

/**
 * The application inside the archive: its index, and each entry's bytes by
 * blob number, decrypted on each request into memory only.
 */
public final class ApplicationEntries {
    public final ArchiveIndex index;
    private final ArchiveReader archive;
    private final BlobCipher cipher;
    /** Each blob's plain size, as the index gives it, by blob number; -1 for none. */
    private final int[] sizes;

    private ApplicationEntries(ArchiveReader archive, BlobCipher cipher, ArchiveIndex index, int[] sizes) {
        this.archive = archive;
        this.cipher = cipher;
        this.index = index;
        this.sizes = sizes;
    }

    /** Reads the index, the first blob the cipher opens, from its sealed bytes (read before the keys were known). */
    public static ApplicationEntries open(ArchiveReader archive, BlobCipher cipher, byte[] sealedIndex) throws LoaderFailure {
        byte[] bytes = openBlob(cipher, ArchiveLayout.INDEX_BLOB, sealedIndex, -1);
        ArchiveIndex index;
        try {
            index = ArchiveIndex.parse(bytes);
        } catch (IOException e) {
            throw malformed();
        }
        int[] sizes = new int[blobCount(index)];
        Arrays.fill(sizes, -1);
        for (ArchiveIndex.Element element : index.elements) {
            for (ArchiveIndex.Entry entry : element.entries) {
                if (!entry.isDirectory()) {
                    if (entry.blob >= sizes.length || sizes[entry.blob] >= 0) {
                        throw malformed();
                    }
                    sizes[entry.blob] = (int) entry.size;
                }
            }
        }
        return new ApplicationEntries(archive, cipher, index, sizes);
    }

    /**
     * A fresh array of the blob's plain bytes, which the caller may clear.
     * An altered or missing blob ends the process: the caller may be the JVM
     * resolving a class, with no way to report it, and the application
     * cannot be trusted to carry on.
     */
    byte[] bytesOf(int blob) {
        try {
            if (blob <= ArchiveLayout.INDEX_BLOB || blob >= sizes.length || sizes[blob] < 0) {
                throw LoaderFailure.damaged(ArchiveLayout.blobEntry(blob) + " is not in the index");
            }
            return openBlob(cipher, blob, sealed(archive, blob), sizes[blob]);
        } catch (LoaderFailure failure) {
            failure.reportAndHalt();
            throw new IllegalStateException("not reached");
        }
    }

    /**
     * A blob as sealed, no larger than a blob of its kind may be: ciphertext,
     * which the loader may read before it has the keys (the index).
     */
    public static byte[] sealed(ArchiveReader archive, int blob) throws LoaderFailure {
        try {
            return archive.sealedBlob(blob, maxPlain(blob));
        } catch (OutOfMemoryError e) {
            throw outOfMemory(blob);
        } catch (IOException e) {
            throw LoaderFailure.damaged(e.getMessage());
        }
    }

    /** Blob numbers run from 1 up to the number of file entries. */
    private static int blobCount(ArchiveIndex index) {
        int count = 1;
        for (ArchiveIndex.Element element : index.elements) {
            for (ArchiveIndex.Entry entry : element.entries) {
                if (!entry.isDirectory()) {
                    count++;
                }
            }
        }
        return count;
    }

    private static int maxPlain(int blob) {
        return blob == ArchiveLayout.INDEX_BLOB ? ArchiveLayout.MAX_INDEX_BYTES : ArchiveLayout.MAX_ENTRY_BYTES;
    }

    /**
     * The blob's plain bytes, size of them (-1: as many as it holds). Fails
     * if the blob was altered, or if the runtime has no room left for it.
     * The sealed bytes go straight to the cipher, and nothing else holds
     * them, so a large entry is never held sealed and inflated for long.
     */
    private static byte[] openBlob(BlobCipher cipher, int blob, byte[] sealed, int size) throws LoaderFailure {
        try {
            return cipher.open(blob, sealed, size, maxPlain(blob));
        } catch (OutOfMemoryError e) {
            throw outOfMemory(blob);
        } catch (BlobCipher.IntegrityException e) {
            throw LoaderFailure.damaged(ArchiveLayout.blobEntry(blob) + " " + e.getMessage());
        } catch (GeneralSecurityException e) {
            throw LoaderFailure.rejected(e);
        }
    }

    private static LoaderFailure outOfMemory(int blob) {
        return new LoaderFailure(ExitCode.ARCHIVE_DAMAGED, "cannot open " + ArchiveLayout.blobEntry(blob)
                + ": this Java runtime has not enough memory left for it");
    }

    private static LoaderFailure malformed() {
        return LoaderFailure.damaged(ArchiveLayout.blobEntry(ArchiveLayout.INDEX_BLOB) + " is malformed");
    }
}
