package probe;

import java.net.JarURLConnection;
import java.net.URL;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

/**
 * Entries of the sizes around every boundary the archive has (empty, one
 * byte, a cipher block and one byte either side, 64 KiB and one byte either
 * side), each read every way an application reads one: the class loader's
 * stream, the URL's, its connection's, and its jar file's.
 */
final class SizeChecks {
    static final int[] SIZES = {0, 1, 15, 16, 17, 65535, 65536, 65537};

    private final Report report;
    private final ClassLoader loader = Probe.class.getClassLoader();

    SizeChecks(Report report) {
        this.report = report;
    }

    void run() throws Exception {
        for (int size : SIZES) {
            String name = "probe/sizes/" + size + ".bin";
            URL url = loader.getResource(name);
            JarURLConnection connection = (JarURLConnection) url.openConnection();
            JarFile file = connection.getJarFile();
            JarEntry entry = file.getJarEntry(name);
            report.line("size " + size, "stream " + Report.digest(loader.getResourceAsStream(name))
                    + ", url " + Report.digest(url.openStream())
                    + ", connection " + connection.getContentLengthLong() + " " + Report.digest(connection.getInputStream())
                    + ", jar file " + entry.getSize() + " " + Report.digest(file.getInputStream(entry)));
        }
    }
}
