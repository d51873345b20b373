package vrelrt.packer.base;

import java.io.FilterOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.MessageDigest;

/**
 * What a file the packer wrote is: its size and digests. MD5 and SHA-1 are
 * what the launcher checks; SHA-256 is what a build pipeline compares, and
 * what tells whether a file is still the one a run wrote.
 */
public final class FileFacts {
    public final long size;
    public final byte[] md5;
    public final byte[] sha1;
    public final byte[] sha256;

    public FileFacts(long size, byte[] md5, byte[] sha1, byte[] sha256) {
        this.size = size;
        this.md5 = md5;
        this.sha1 = sha1;
        this.sha256 = sha256;
    }

    /** The facts of a file on disk, read in one pass. */
    public static FileFacts of(Path file) throws IOException {
        long size = Files.size(file);
        byte[][] digests = Digests.ofFile(file, "MD5", "SHA-1", "SHA-256");
        return new FileFacts(size, digests[0], digests[1], digests[2]);
    }

    /** Told the facts of what a Recording passed on, once it is closed. */
    public interface Sink {
        void recorded(FileFacts facts);
    }

    /**
     * A stream that passes every byte on and digests it on the way, so a
     * file's facts need no second reading of it (an archive may be
     * hundreds of megabytes).
     */
    public static final class Recording extends FilterOutputStream {
        private final MessageDigest md5 = Digests.named("MD5");
        private final MessageDigest sha1 = Digests.named("SHA-1");
        private final MessageDigest sha256 = Digests.named("SHA-256");
        private final Sink sink;
        private long size;
        private boolean closed;

        public Recording(OutputStream out, Sink sink) {
            super(out);
            this.sink = sink;
        }

        /** A recording of bytes that go nowhere: what a dry run would write. */
        public static Recording discarding(Sink sink) {
            return new Recording(new OutputStream() {
                @Override
                public void write(int b) {
                }

                @Override
                public void write(byte[] bytes, int offset, int length) {
                }
            }, sink);
        }

        @Override
        public void write(int b) throws IOException {
            write(new byte[] {(byte) b}, 0, 1);
        }

        @Override
        public void write(byte[] bytes, int offset, int length) throws IOException {
            out.write(bytes, offset, length);
            md5.update(bytes, offset, length);
            sha1.update(bytes, offset, length);
            sha256.update(bytes, offset, length);
            size += length;
        }

        /** Closes the stream below; only a stream closed without a failure tells its facts. */
        @Override
        public void close() throws IOException {
            if (closed) {
                return;
            }
            closed = true;
            out.close();
            sink.recorded(new FileFacts(size, md5.digest(), sha1.digest(), sha256.digest()));
        }
    }
}
