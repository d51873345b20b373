package vrelrt.loader;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.security.GeneralSecurityException;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.Arrays;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import javax.crypto.NoSuchPaddingException;

/**
 * The loader's own archive, once the key block has been shown to fit it.
 * Blobs are read and decrypted on each request, into memory only; the zip
 * stays open for the life of the application.
 */
final class ArchiveReader {
    final ArchiveIndex index;
    private final ZipFile zip;
    /** What any size the zip declares is checked against: no entry holds more bytes than the file. */
    private final long fileBytes;
    private final BlobCipher cipher;

    private ArchiveReader(ZipFile zip, long fileBytes, BlobCipher cipher) throws LoaderFailure {
        this.zip = zip;
        this.fileBytes = fileBytes;
        this.cipher = cipher;
        try {
            this.index = ArchiveIndex.parse(openBlob(ArchiveLayout.INDEX_BLOB));
        } catch (IOException e) {
            throw damaged(ArchiveLayout.blobEntry(ArchiveLayout.INDEX_BLOB) + " is malformed");
        }
    }

    /**
     * The cipher and MAC are looked up on another thread while the key is
     * derived; a missing cipher is still reported before a wrong password,
     * and the runtime's start options are judged before anything is
     * decrypted. The password is cleared as soon as the key is derived.
     */
    static ArchiveReader open(File file, CipherSettings settings, CipherLookup lookup,
            RuntimeGuard.StartOptions startOptions) throws LoaderFailure {
        ZipFile zip;
        try {
            zip = new ZipFile(file);
        } catch (IOException e) {
            throw damaged("cannot be opened as a zip");
        }
        long fileBytes = file.length();
        ArchiveHeader header;
        try {
            header = ArchiveHeader.parse(readEntry(zip, fileBytes, ArchiveLayout.HEADER, ArchiveHeader.SIZE));
        } catch (IOException e) {
            throw damaged(e.getMessage());
        }
        KeyMaterial keys;
        try {
            keys = KeyMaterial.derive(settings.password(), header.salt(), header.iterations);
        } finally {
            settings.forgetPassword();
        }
        startOptions.await();
        BlobCipher cipher;
        try {
            cipher = lookup.cipher(settings, keys);
        } catch (NoSuchAlgorithmException | NoSuchPaddingException e) {
            throw new LoaderFailure(ExitCode.CIPHER_UNAVAILABLE,
                    "cipher transformation of the key block is not available in this Java runtime");
        } catch (GeneralSecurityException e) {
            throw rejected(e);
        }
        try {
            if (!MessageDigest.isEqual(keys.verifier(settings), header.verifier())) {
                throw new LoaderFailure(ExitCode.WRONG_PASSWORD, "wrong password (or cipher settings) for this archive");
            }
            return new ArchiveReader(zip, fileBytes, cipher);
        } catch (GeneralSecurityException e) {
            throw rejected(e);
        }
    }

    /**
     * The decrypted bytes of a blob; fails if it is missing or was altered,
     * or if the runtime has no room left for it. The sealed bytes go straight
     * to the cipher, which lets them go once decrypted.
     */
    byte[] openBlob(int blob) throws LoaderFailure {
        String name = ArchiveLayout.blobEntry(blob);
        int maxPlain = blob == ArchiveLayout.INDEX_BLOB ? ArchiveLayout.MAX_INDEX_BYTES : ArchiveLayout.MAX_ENTRY_BYTES;
        try {
            return cipher.open(blob, readEntry(zip, fileBytes, name, ArchiveLayout.maxSealedBytes(maxPlain)), maxPlain);
        } catch (OutOfMemoryError e) {
            throw new LoaderFailure(ExitCode.ARCHIVE_DAMAGED,
                    "cannot open " + name + ": this Java runtime has not enough memory left for it");
        } catch (BlobCipher.IntegrityException e) {
            throw damaged(name + " " + e.getMessage());
        } catch (GeneralSecurityException e) {
            throw rejected(e);
        } catch (IOException e) {
            throw damaged(e.getMessage());
        }
    }

    /**
     * An entry's bytes, trusting no size the zip declares: the declared sizes
     * are checked against the file's and the entry kind's ceiling before
     * anything is read, the first buffer is no larger than the file, and
     * reading stops one byte past the most the entry may hold, however far it
     * would inflate.
     */
    private static byte[] readEntry(ZipFile zip, long fileBytes, String name, int ceiling) throws IOException {
        ZipEntry entry = zip.getEntry(name);
        if (entry == null) {
            throw new IOException(name + " is missing");
        }
        long declared = entry.getSize();
        if (entry.getCompressedSize() > fileBytes || (entry.getMethod() == ZipEntry.STORED && declared > fileBytes)) {
            throw new IOException(name + " declares more bytes than the archive holds");
        }
        if (declared > ceiling) {
            throw new IOException(name + " declares more bytes than an entry of its kind may hold");
        }
        int limit = declared < 0 ? ceiling : (int) declared;
        int length = 0;
        boolean more;
        byte[] data = new byte[(int) Math.min(limit, fileBytes)];
        try (InputStream in = zip.getInputStream(entry)) {
            while (true) {
                if (length == data.length) {
                    if (length == limit) {
                        break;
                    }
                    data = Arrays.copyOf(data, (int) Math.min(limit, 2L * length + 8192));
                }
                int n = in.read(data, length, data.length - length);
                if (n < 0) {
                    break;
                }
                length += n;
            }
            more = length == limit && in.read() != -1;
        } catch (IOException e) {
            throw new IOException(name + " cannot be read (" + e.getMessage() + ")");
        }
        if (more) {
            throw new IOException(name + (declared >= 0 ? " holds more bytes than it declares"
                    : " holds more bytes than an entry of its kind may hold"));
        }
        if (declared >= 0 && length != declared) {
            throw new IOException(name + " holds fewer bytes than it declares");
        }
        return length == data.length ? data : Arrays.copyOf(data, length);
    }

    /** The runtime has the transformation but not for this key or IV size. */
    private static LoaderFailure rejected(GeneralSecurityException e) {
        String reason = e.getMessage() == null ? "" : ": " + e.getMessage();
        return new LoaderFailure(ExitCode.CIPHER_UNAVAILABLE,
                "this Java runtime rejects the key size or IV size of the key block's cipher" + reason);
    }

    private static LoaderFailure damaged(String what) {
        return new LoaderFailure(ExitCode.ARCHIVE_DAMAGED, "archive damaged: " + what);
    }
}
