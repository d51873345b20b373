package probe;

import java.io.File;
import java.io.IOException;
import java.net.Proxy;
import java.net.ProxySelector;
import java.net.SocketAddress;
import java.net.URI;
import java.net.URL;
import java.net.URLConnection;
import java.net.URLStreamHandler;
import java.net.URLStreamHandlerFactory;
import java.nio.file.Paths;
import java.util.List;
import javax.xml.parsers.SAXParserFactory;
import org.xml.sax.InputSource;
import org.xml.sax.helpers.DefaultHandler;

/** Resource URLs and their connections, as code that reads resources by URL uses them. */
final class UrlChecks {
    /** A name a URL path cannot hold as it is: a space, a percent sign, letters of two and of three UTF-8 bytes. */
    static final String ODD_NAME = "probe/data/odd name 100% \u00fc\u20ac.txt";

    private final Report report;
    private final ClassLoader loader = Probe.class.getClassLoader();
    private final URL mainJar = Probe.class.getProtectionDomain().getCodeSource().getLocation();

    UrlChecks(Report report) {
        this.report = report;
    }

    void run() throws Exception {
        final URL xsd = loader.getResource("probe/data/a.xsd");
        report.line("url", report.url(xsd));
        report.line("url reparsed equal", new URL(xsd.toString()).equals(xsd));
        report.line("url reparsed hash", new URL(xsd.toString()).hashCode() == xsd.hashCode());
        report.line("url reparsed reads", Report.text(new URL(xsd.toString()).openStream()));
        report.line("url through URI", report.attempt(() -> xsd.toURI().toURL()));
        report.line("url through URI reads", report.attempt(() -> Report.text(xsd.toURI().toURL().openStream())));
        report.line("url URI resolves", report.attempt(() -> Report.text(xsd.toURI().resolve("b.xsd").toURL().openStream())));
        report.line("sibling", report.url(new URL(xsd, "b.xsd")));
        report.line("sibling reads", Report.text(new URL(xsd, "b.xsd").openStream()));
        report.line("parent relative reads", report.attempt(() -> Report.text(new URL(xsd, "../note.txt").openStream())));
        report.line("rooted reads", report.attempt(() -> Report.text(new URL(xsd, "/probe/note.txt").openStream())));
        report.line("missing sibling", report.attempt(() -> new URL(xsd, "none.xsd").openStream()));
        report.line("url in a set", new java.util.HashSet<URL>(java.util.Arrays.asList(xsd, new URL(xsd.toString()))).size());
        report.line("url from another thread", report.attempt(() -> {
            final String[] read = new String[1];
            Thread thread = new Thread(() -> {
                read[0] = report.attempt(() -> Report.text(new URL(xsd.toExternalForm()).openStream()));
            });
            thread.start();
            thread.join();
            return read[0];
        }));
        report.line("xml with relative DTD", parsed(loader.getResource("probe/data/a.xml")));
        connection(xsd);
        connection(loader.getResource("probe/data/a.xml"));
        connection(loader.getResource("probe/note.txt"));
        connection(loader.getResource("probe/Probe.class"));
        connection(loader.getResource("probe/data/page.bin"));
        connection(loader.getResource("probe/data/"));
        timestamps();
        spellings();
        oddName();
    }

    private static String parsed(URL xml) throws Exception {
        final StringBuilder text = new StringBuilder();
        SAXParserFactory.newInstance().newSAXParser().parse(new InputSource(xml.toString()), new DefaultHandler() {
            @Override
            public void characters(char[] ch, int start, int length) {
                text.append(ch, start, length);
            }
        });
        return text.toString().trim();
    }

    private void connection(URL url) throws Exception {
        URLConnection connection = url.openConnection();
        String name = report.url(url);
        report.line("length " + name, connection.getContentLengthLong() + " " + connection.getContentLength());
        report.line("type " + name, connection.getContentType());
        report.line("date " + name, connection.getDate() + " " + connection.getExpiration());
        report.line("stream twice " + name, Report.text(connection.getInputStream()).equals(
                Report.text(connection.getInputStream())));
        // The runtime gives the header's time, to the second, of the file the jar is.
        long jarFile = new File(mainJar.toURI()).lastModified() / 1000 * 1000;
        report.line("modified " + name, "as its jar file " + (connection.getLastModified() == jarFile && jarFile != 0));
    }

    /**
     * The main jar's entry through jar: URLs that spell its file otherwise: as Path.toUri() writes it
     * (file:///), with the host localhost or ~, which the runtime takes for this machine, and with another
     * host, which it never opens as a local file.
     */
    private void spellings() throws Exception {
        String path = mainJar.getPath();
        String[][] spellings = {{"Path.toUri", Paths.get(mainJar.toURI()).toUri().toString()},
            {"localhost", "file://localhost" + path}, {"~", "file://~" + path},
            {"another host", "file://elsewhere" + path}};
        for (String[] spelling : spellings) {
            final URL note = new URL("jar:" + spelling[1] + "!/probe/note.txt");
            report.line("jar spelled " + spelling[0],
                    report.attempt(() -> withoutTheNetwork(() -> Report.text(note.openStream()))));
        }
    }

    /**
     * 17's file: handler opens a file: URL of another host by FTP (25's refuses the URL); it asks the proxy
     * selector before it resolves the host, so a selector that refuses keeps the probe off the network.
     */
    private static Object withoutTheNetwork(Report.Attempt attempt) throws Exception {
        ProxySelector previous = ProxySelector.getDefault();
        ProxySelector.setDefault(new ProxySelector() {
            @Override
            public List<Proxy> select(URI uri) {
                throw new IllegalStateException("the probe opens nothing beyond this machine: " + uri);
            }

            @Override
            public void connectFailed(URI uri, SocketAddress address, IOException failure) {
            }
        });
        try {
            return attempt.run();
        } finally {
            ProxySelector.setDefault(previous);
        }
    }

    /** An entry whose name its URL must encode: the URL's text, its URI, and reading it by both. */
    private void oddName() {
        final URL odd = loader.getResource(ODD_NAME);
        report.line("odd name url", report.url(odd));
        report.line("odd name URI", report.attempt(() -> report.norm(odd.toURI().toString())));
        report.line("odd name reads", report.attempt(() -> Report.text(odd.openStream())));
        report.line("odd name reparsed reads", report.attempt(() -> Report.text(new URL(odd.toString()).openStream())));
    }

    /**
     * The way a compiler of scripts decides whether a compiled class is
     * current: the entry's own time in a jar, the connection's last-modified
     * time elsewhere.
     */
    private void timestamps() throws Exception {
        long source = entryTime(loader.getResource("probe/timed/Script.src"));
        long compiled = entryTime(loader.getResource("probe/timed/Script.cls"));
        report.line("times", source + " " + compiled + " compiled is newer: " + (compiled > source));
    }

    static long entryTime(URL url) throws Exception {
        URLConnection connection = url.openConnection();
        if (url.getProtocol().equals("jar")) {
            return ((java.net.JarURLConnection) connection).getJarEntry().getTime();
        }
        return connection.getLastModified();
    }

    /** An application that sets its own factory still reads its resources, by URL objects old and new. */
    void withOwnFactory() throws Exception {
        final URL note = loader.getResource("probe/note.txt");
        URL.setURLStreamHandlerFactory(new URLStreamHandlerFactory() {
            @Override
            public URLStreamHandler createURLStreamHandler(String protocol) {
                if (!protocol.equals("probe")) {
                    return null;
                }
                return new URLStreamHandler() {
                    @Override
                    protected URLConnection openConnection(URL u) {
                        return new URLConnection(u) {
                            @Override
                            public void connect() {
                            }

                            @Override
                            public java.io.InputStream getInputStream() {
                                return new java.io.ByteArrayInputStream("from the probe's factory".getBytes());
                            }
                        };
                    }
                };
            }
        });
        report.line("own factory", Report.text(new URL("probe:x").openStream()));
        report.line("after own factory, old URL", Report.text(note.openStream()));
        report.line("after own factory, new URL", report.attempt(() -> Report.text(new URL(note.toString()).openStream())));
        report.line("after own factory, reparsed xml", parsed(new URL(loader.getResource("probe/data/a.xml").toString())));
    }
}
