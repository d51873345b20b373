package vrelrt.loader.protocol;

import java.io.BufferedInputStream;
import java.io.ByteArrayInputStream;
import java.io.FileNotFoundException;
import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.JarURLConnection;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLConnection;
import java.security.Permission;
import java.text.SimpleDateFormat;
import java.util.Date;
import java.util.Locale;
import java.util.TimeZone;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import vrelrt.loader.jar.SealedJar;
import vrelrt.loader.format.ArchiveIndex;

/**
 * A connection to a sealed jar or one of its entries, answering as the
 * runtime's jar: connection answers: getJarFile() is the jar's
 * JarFileView (one shared per jar while caches are used, a fresh one that
 * the caller closes otherwise), getJarEntry() its entry, a freshly decrypted
 * stream at each getInputStream, the entry's size, its content type guessed
 * from its first bytes and then its name. The header fields are those of
 * the jar's file, as the runtime's are, and the file that holds the sealed
 * jar is the archive: so getLastModified() is the archive's time, as a plain
 * jar's entries all have their jar's.
 */
final class SealedJarConnection extends JarURLConnection {
    /** The runtime's class that copies a jar it cannot open as a file into a temporary file. */
    private static final String JAR_CACHE = "sun.net.www.protocol.jar.URLJarFile";

    private final SealedJar jar;
    /** The entry the URL names, found when the URL was resolved; null for the jar itself or none. */
    private final ArchiveIndex.Entry entry;
    private JarFileView jarFile;
    private String contentType;

    SealedJarConnection(URL url, JarUrl named) throws MalformedURLException {
        super(url);
        this.jar = named.sealed;
        this.entry = named.entry;
    }

    @Override
    public void connect() throws IOException {
        if (connected) {
            return;
        }
        String name = getEntryName();
        if (name != null && entry == null) {
            throw new FileNotFoundException("JAR entry " + name + " not found in " + JarFileView.fileNameOf(jar));
        }
        connected = true;
    }

    @Override
    public JarFile getJarFile() throws IOException {
        connect();
        if (jarFile == null) {
            jarFile = getUseCaches() ? JarFileView.shared(jar, runtimeVersioned())
                    : JarFileView.open(jar, runtimeVersioned());
        }
        return jarFile;
    }

    @Override
    public JarEntry getJarEntry() throws IOException {
        connect();
        return entry == null ? null : ((JarFileView) getJarFile()).entryFor(entry);
    }

    @Override
    public InputStream getInputStream() throws IOException {
        connect();
        if (getEntryName() == null) {
            throw new IOException("no entry name specified");
        }
        refuseTheRuntimesJarCache();
        InputStream in = entryStream();
        if (jarFile == null || getUseCaches()) {
            return in;
        }
        // Without caches the jar file is this stream's alone, as the runtime's is.
        final JarFileView own = jarFile;
        return new FilterInputStream(in) {
            @Override
            public void close() throws IOException {
                try {
                    super.close();
                } finally {
                    own.close();
                }
            }
        };
    }

    @Override
    public Object getContent() throws IOException {
        connect();
        return getEntryName() == null ? getJarFile() : super.getContent();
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
        } catch (IOException e) {
            return -1;
        }
        return entry == null ? jar.archive.length() : entry.size;
    }

    @Override
    public String getContentType() {
        if (contentType == null) {
            String name = getEntryName();
            if (name == null) {
                contentType = "x-java/jar";
            } else {
                try {
                    connect();
                    InputStream in = new BufferedInputStream(entryStream());
                    contentType = guessContentTypeFromStream(in);
                    in.close();
                } catch (IOException e) {
                    contentType = null;
                }
                if (contentType == null) {
                    contentType = guessContentTypeFromName(name);
                }
            }
            if (contentType == null) {
                contentType = "content/unknown";
            }
        }
        return contentType;
    }

    /** The archive file's, as a file: connection gives them; the date and expiry are none. */
    @Override
    public String getHeaderField(String name) {
        if (name == null) {
            return null;
        }
        String key = name.toLowerCase(Locale.ROOT);
        if (key.equals("content-length")) {
            return Long.toString(jar.archive.length());
        }
        if (key.equals("content-type")) {
            return URLConnection.getFileNameMap().getContentTypeFor(jar.archive.getName());
        }
        if (key.equals("last-modified")) {
            long time = jar.archive.lastModified();
            if (time == 0) {
                return null;
            }
            SimpleDateFormat format = new SimpleDateFormat("EEE, dd MMM yyyy HH:mm:ss 'GMT'", Locale.US);
            format.setTimeZone(TimeZone.getTimeZone("GMT"));
            return format.format(new Date(time));
        }
        return null;
    }

    @Override
    public Permission getPermission() throws IOException {
        return getJarFileURL().openConnection().getPermission();
    }

    /** A signed entry is read through the jar file, whose verifier then knows its signers. */
    private InputStream entryStream() throws IOException {
        if (jar.signersOf(entry) != null) {
            getJarFile();
        }
        return jarFile == null ? new ByteArrayInputStream(jar.bytesOf(entry)) : jarFile.streamOf(entry);
    }

    private boolean runtimeVersioned() {
        return "runtime".equals(url.getRef());
    }

    /**
     * The runtime's jar: connection copies a jar whose URL is not a file's
     * into a temporary file, reading it through that URL's connection: a URL
     * of another protocol whose handler hands out this connection (a
     * class-path protocol, say) would take a sealed entry there, decrypted.
     */
    private static void refuseTheRuntimesJarCache() throws IOException {
        for (StackTraceElement frame : new Throwable().getStackTrace()) {
            if (frame.getClassName().equals(JAR_CACHE)) {
                throw new IOException("an entry of the sealed archive is never copied to a file");
            }
        }
    }
}
