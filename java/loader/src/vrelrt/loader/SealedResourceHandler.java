package vrelrt.loader;

import java.io.ByteArrayInputStream;
import java.io.FileNotFoundException;
import java.io.InputStream;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLConnection;
import java.net.URLStreamHandler;

/**
 * Serves "vrel:/name" URLs for the application's resources. The handler is
 * passed to each URL directly rather than registered, so nothing global
 * changes; decryption happens only when a stream is opened.
 */
final class SealedResourceHandler extends URLStreamHandler {
    static final String PROTOCOL = "vrel";

    private final ArchiveClassLoader loader;

    SealedResourceHandler(ArchiveClassLoader loader) {
        this.loader = loader;
    }

    URL urlFor(String name) {
        try {
            return new URL(PROTOCOL, "", -1, "/" + name, this);
        } catch (MalformedURLException e) {
            throw new IllegalStateException("a URL with its own handler is always well formed", e);
        }
    }

    @Override
    protected URLConnection openConnection(URL url) {
        return new Connection(url);
    }

    private final class Connection extends URLConnection {
        Connection(URL url) {
            super(url);
        }

        @Override
        public void connect() {
            connected = true;
        }

        @Override
        public InputStream getInputStream() throws FileNotFoundException {
            String name = getURL().getPath().substring(1);
            byte[] bytes = loader.sealedResource(name);
            if (bytes == null) {
                throw new FileNotFoundException(getURL().toString());
            }
            connected = true;
            return new ByteArrayInputStream(bytes);
        }
    }
}
