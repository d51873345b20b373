package vrelrt.loader;

import java.io.BufferedInputStream;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.net.URLConnection;
import java.text.SimpleDateFormat;
import java.util.Date;
import java.util.Locale;
import java.util.TimeZone;

/**
 * A connection to one sealed entry, answering as the runtime's connection
 * to a jar entry does: the entry's size, its content type guessed from its
 * first bytes and then its name ("content/unknown" when neither tells), its
 * own time from the jar as the last-modified time, and a freshly decrypted
 * stream at each getInputStream. A URL with the #runtime fragment finds a
 * multi-release jar's versioned entry, as in a jar: URL.
 */
final class SealedResourceConnection extends URLConnection {
    private SealedElement element;
    private ArchiveIndex.Entry entry;
    private String contentType;

    SealedResourceConnection(URL url) {
        super(url);
    }

    @Override
    public void connect() throws IOException {
        if (connected) {
            return;
        }
        SealedElement found = SealedResourceHandler.elementOf(url);
        String name = SealedResourceHandler.entryNameOf(url);
        if (found == null || name == null) {
            throw SealedResourceHandler.notFound(url);
        }
        if (name.isEmpty()) {
            throw new IOException("no entry name specified");
        }
        entry = found.resolve(name, "runtime".equals(url.getRef()));
        if (entry == null) {
            throw SealedResourceHandler.notFound(url);
        }
        element = found;
        connected = true;
    }

    @Override
    public InputStream getInputStream() throws IOException {
        connect();
        return new ByteArrayInputStream(element.bytesOf(entry));
    }

    @Override
    public int getContentLength() {
        long length = getContentLengthLong();
        return length > Integer.MAX_VALUE ? -1 : (int) length;
    }

    @Override
    public long getContentLengthLong() {
        try {
            connect();
            return entry.size;
        } catch (IOException e) {
            return -1;
        }
    }

    @Override
    public String getContentType() {
        if (contentType == null) {
            try {
                connect();
                InputStream in = new BufferedInputStream(getInputStream());
                contentType = guessContentTypeFromStream(in);
                in.close();
            } catch (IOException e) {
                contentType = null;
            }
            if (contentType == null) {
                String name = SealedResourceHandler.entryNameOf(url);
                contentType = name == null ? null : guessContentTypeFromName(name);
            }
            if (contentType == null) {
                contentType = "content/unknown";
            }
        }
        return contentType;
    }

    @Override
    public long getLastModified() {
        try {
            connect();
        } catch (IOException e) {
            return 0;
        }
        long time = EntryTime.millis(entry.timeKind, entry.time);
        return time < 0 ? 0 : time;
    }

    @Override
    public String getHeaderField(String name) {
        if (name == null) {
            return null;
        }
        String key = name.toLowerCase(Locale.ROOT);
        if (key.equals("content-length")) {
            long length = getContentLengthLong();
            return length < 0 ? null : Long.toString(length);
        }
        if (key.equals("content-type")) {
            return getContentType();
        }
        if (key.equals("last-modified")) {
            long time = getLastModified();
            if (time == 0) {
                return null;
            }
            SimpleDateFormat format = new SimpleDateFormat("EEE, dd MMM yyyy HH:mm:ss 'GMT'", Locale.US);
            format.setTimeZone(TimeZone.getTimeZone("GMT"));
            return format.format(new Date(time));
        }
        return null;
    }
}
