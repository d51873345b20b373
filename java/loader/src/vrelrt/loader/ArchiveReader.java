package vrelrt.loader;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.security.GeneralSecurityException;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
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
    private final BlobCipher cipher;

    private ArchiveReader(ZipFile zip, BlobCipher cipher) throws LoaderFailure {
        this.zip = zip;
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
        ArchiveHeader header;
        try {
            header = ArchiveHeader.parse(readEntry(zip, ArchiveLayout.HEADER));
        } catch (IOException e) {
            throw damaged(e.getMessage());
        }
        KeyMaterial keys;
        try {
            keys = KeyMaterial.derive(settings.password(), header.salt(), header.iterations);
        } catch (GeneralSecurityException e) {
            throw new LoaderFailure(ExitCode.CIPHER_UNAVAILABLE, "this Java runtime has no PBKDF2WithHmacSHA256");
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
            return new ArchiveReader(zip, cipher);
        } catch (GeneralSecurityException e) {
            throw rejected(e);
        }
    }

    /** The decrypted bytes of a blob; fails if it is missing or was altered. */
    byte[] openBlob(int blob) throws LoaderFailure {
        String name = ArchiveLayout.blobEntry(blob);
        try {
            return cipher.open(blob, readEntry(zip, name));
        } catch (BlobCipher.IntegrityException e) {
            throw damaged(name + " " + e.getMessage());
        } catch (GeneralSecurityException e) {
            throw rejected(e);
        } catch (IOException e) {
            throw damaged(name + " cannot be read (" + e.getMessage() + ")");
        }
    }

    private static byte[] readEntry(ZipFile zip, String name) throws IOException {
        ZipEntry entry = zip.getEntry(name);
        if (entry == null) {
            throw new IOException(name + " is missing");
        }
        try (InputStream in = zip.getInputStream(entry)) {
            ByteArrayOutputStream out = new ByteArrayOutputStream(Math.max(32, (int) entry.getSize()));
            byte[] chunk = new byte[8192];
            for (int n; (n = in.read(chunk)) != -1; ) {
                out.write(chunk, 0, n);
            }
            return out.toByteArray();
        }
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
