package probe;

import java.io.IOException;
import java.net.URL;
import java.net.URLConnection;
import java.net.URLStreamHandler;

/**
 * A jar inside the probe's jar, reached through a protocol of the probe's
 * own that hands out the class loader's resources (as class-path protocols
 * of containers do): the runtime's jar: connection copies a jar whose URL
 * is not a file's into a temporary file. From the jar that copy holds the
 * plain jar's bytes; from the archive it would hold decrypted ones.
 */
final class JarCache {
    private final Report report;

    JarCache(Report report) {
        this.report = report;
    }

    void run() throws Exception {
        final ClassLoader loader = Probe.class.getClassLoader();
        URL.setURLStreamHandlerFactory(protocol -> !protocol.equals("probecp") ? null : new URLStreamHandler() {
            @Override
            protected URLConnection openConnection(URL url) throws IOException {
                return loader.getResource(url.getPath()).openConnection();
            }
        });
        report.line("nested jar through a class-path protocol",
                report.attempt(() -> Report.text(new URL("jar:probecp:probe/nested.jar!/inside.txt").openStream())));
        new ScanChecks(report).temporaryFiles();
    }
}
