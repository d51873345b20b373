package vrelrt.loader.format;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.util.Arrays;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import vrelrt.loader.base.LoaderFailure;

/**
 * The loader's own archive as a zip: the plain header and the sealed blobs,
 * read without trusting any size the zip declares. The zip stays open for
 * the life of the application.
 */
public final class ArchiveReader {
    private final ZipFile zip;
    /** What any size the zip declares is checked against: no entry holds more bytes than the file. */
    private final long fileBytes;

    private ArchiveReader(ZipFile zip, long fileBytes) {
        this.zip = zip;
        this.fileBytes = fileBytes;
    }

    public static ArchiveReader open(File file) throws LoaderFailure {
        try {
            return new ArchiveReader(new ZipFile(file), file.length());
        } catch (IOException e) {
            throw LoaderFailure.damaged("cannot be opened as a zip");
        }
    }

    public ArchiveHeader header() throws LoaderFailure {
        try {
            return ArchiveHeader.parse(readEntry(ArchiveLayout.HEADER, ArchiveHeader.SIZE));
        } catch (IOException e) {
            throw LoaderFailure.damaged(e.getMessage());
        }
    }

    /** A blob as sealed, no larger than a blob of at most maxPlain bytes can be. */
    public byte[] sealedBlob(int blob, int maxPlain) throws IOException {
        return readEntry(ArchiveLayout.blobEntry(blob), ArchiveLayout.maxSealedBytes(maxPlain));
    }

    /**
     * An entry's bytes, trusting no size the zip declares: the declared sizes
     * are checked against the file's and the entry kind's ceiling before
     * anything is read, the first buffer is no larger than the file, and
     * reading stops one byte past the most the entry may hold, however far it
     * would inflate.
     */
    private byte[] readEntry(String name, int ceiling) throws IOException {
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
}
