package probe;

import java.net.URL;

/**
 * What the runtime's own application loader gives as resources: from the
 * jars the application's, from the archive the entries of the archive file,
 * which holds the loader. Each is read by its URL and by a URL made again
 * from its text, as code that keeps resource URLs as strings reads them.
 */
final class SystemResources {
    /** One of the loader's classes, which the main jar lacks, and a name the main jar holds too. */
    private static final String[] NAMES = {"vrelrt/loader/Boot.class", "META-INF/MANIFEST.MF"};

    private final Report report;

    SystemResources(Report report) {
        this.report = report;
    }

    void run() {
        for (String name : NAMES) {
            final URL url = ClassLoader.getSystemResource(name);
            report.line("system resource " + name, url == null ? "null" : report.url(url) + " reads "
                    + report.attempt(() -> Report.digest(url.openStream())) + ", by its text "
                    + report.attempt(() -> Report.digest(new URL(url.toString()).openStream())));
        }
    }
}
