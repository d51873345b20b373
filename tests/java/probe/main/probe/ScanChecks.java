package probe;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.Method;
import java.net.JarURLConnection;
import java.net.URL;
import java.net.URLClassLoader;
import java.net.URLConnection;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.Deque;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.Manifest;

/**
 * What class-path scanners find: the loaders' URLs walked as a scanner
 * walks them (each URLClassLoader's getURLs() from the context loader up;
 * for the runtime's own application loader, which is none, java.class.path
 * and each jar's Class-Path, in the runtime's order), each jar listed
 * through its jar: connection's JarFile; a folder's and a multi-release
 * entry's connection; a signed entry's signers through the JarFile; and the
 * temporary files the process holds open after all that.
 */
final class ScanChecks {
    private final Report report;
    private final URL mainJar = Probe.class.getProtectionDomain().getCodeSource().getLocation();

    ScanChecks(Report report) {
        this.report = report;
    }

    void run() throws Exception {
        for (URL root : classPath()) {
            report.line("scan " + report.url(jarFileOf(root)), report.attempt(() -> listing(root)));
        }
        folder();
        versions();
        signers();
        entriesOfAnotherJar();
        report.line("jar from URL text", report.norm(String.valueOf(JarUrlText.ownJar())));
    }

    /**
     * Last, once everything has been opened: a copy of an entry would still
     * be in the temporary folder if it is deleted at exit, and open if it
     * was deleted at once.
     */
    void temporaryFiles() throws IOException {
        File folder = new File(System.getProperty("java.io.tmpdir"));
        String[] files = folder.list();
        report.line("temporary folder", files == null ? "none" : new TreeSet<String>(Arrays.asList(files)).toString());
        File[] descriptors = new File("/proc/self/fd").listFiles();
        if (descriptors == null) {
            report.line("temporary files open", "no /proc here");
            return;
        }
        String temporary = folder.getCanonicalPath();
        List<String> open = new ArrayList<String>();
        for (File descriptor : descriptors) {
            try {
                String target = java.nio.file.Files.readSymbolicLink(descriptor.toPath()).toString();
                if (target.startsWith(temporary + File.separator) || target.contains("jar_cache")) {
                    open.add(target);
                }
            } catch (IOException | UnsupportedOperationException gone) {
                // The listing's own descriptor, closed by now.
            }
        }
        report.line("temporary files open", open.toString());
    }

    private static List<URL> classPath() throws IOException {
        List<URL> urls = new ArrayList<URL>();
        for (ClassLoader loader = Thread.currentThread().getContextClassLoader(); loader != null;
                loader = loader.getParent()) {
            if (loader instanceof URLClassLoader) {
                urls.addAll(Arrays.asList(((URLClassLoader) loader).getURLs()));
            }
        }
        return urls.isEmpty() ? fromClassPathProperty() : urls;
    }

    /** As the runtime's application loader searches: each jar, then its Class-Path, before what follows. */
    private static List<URL> fromClassPathProperty() throws IOException {
        Deque<URL> waiting = new ArrayDeque<URL>();
        for (String entry : System.getProperty("java.class.path").split(File.pathSeparator)) {
            waiting.add(new File(entry).getAbsoluteFile().toURI().toURL());
        }
        List<URL> found = new ArrayList<URL>();
        Set<String> seen = new HashSet<String>();
        while (!waiting.isEmpty()) {
            URL url = waiting.pollFirst();
            if (!seen.add(url.toString())) {
                continue;
            }
            found.add(url);
            if (url.getPath().endsWith("/") || !new File(url.getPath()).isFile()) {
                continue;
            }
            Manifest manifest = ((JarURLConnection) new URL("jar:" + url + "!/").openConnection()).getManifest();
            String classPath = manifest == null ? null : manifest.getMainAttributes().getValue("Class-Path");
            if (classPath != null) {
                List<URL> named = new ArrayList<URL>();
                for (String name : classPath.trim().split("\\s+")) {
                    named.add(new URL(url, name));
                }
                Collections.reverse(named);
                for (URL each : named) {
                    waiting.addFirst(each);
                }
            }
        }
        return found;
    }

    /** The jar or folder a class-path URL stands for, as a file: URL. */
    private static URL jarFileOf(URL root) throws IOException {
        return root.getProtocol().equals("jar") ? ((JarURLConnection) root.openConnection()).getJarFileURL() : root;
    }

    private String listing(URL root) throws Exception {
        if (root.getProtocol().equals("file") && root.getPath().endsWith("/")) {
            Set<String> files = new TreeSet<String>();
            File folder = new File(root.toURI());
            for (File file : folder.listFiles()) {
                files.add(file.getName());
            }
            return "folder " + files;
        }
        URL jar = root.getProtocol().equals("jar") ? root : new URL("jar:" + root + "!/");
        URLConnection connection = jar.openConnection();
        JarFile file = ((JarURLConnection) connection).getJarFile();
        List<String> entries = new ArrayList<String>();
        java.security.MessageDigest all = java.security.MessageDigest.getInstance("SHA-256");
        for (JarEntry entry : Collections.list(file.entries())) {
            entries.add(entry.getName() + " " + entry.getSize() + " " + entry.getTime() + (entry.isDirectory() ? " dir" : ""));
            all.update(Report.digest(file.getInputStream(entry)).getBytes("UTF-8"));
        }
        Manifest manifest = file.getManifest();
        return report.norm(file.getName()) + " " + file.size() + " entries, title "
                + (manifest == null ? null : manifest.getMainAttributes().getValue("Implementation-Title"))
                + ", contents " + String.format("%064x", new java.math.BigInteger(1, all.digest())).substring(0, 12)
                + " " + entries;
    }

    private void folder() throws Exception {
        for (String name : new String[] {"probe/data/", "probe/data"}) {
            URL base = new URL("jar:" + mainJar + "!/");
            JarURLConnection connection = (JarURLConnection) new URL(base, name).openConnection();
            JarEntry entry = connection.getJarEntry();
            report.line("folder connection " + name, entry.getName() + " " + entry.isDirectory() + " " + entry.getSize()
                    + " " + report.norm(connection.getJarFile().getName()) + " reads "
                    + Report.digest(connection.getInputStream()) + " type " + connection.getContentType());
        }
        JarURLConnection root = (JarURLConnection) new URL("jar:" + mainJar + "!/").openConnection();
        report.line("root connection", root.getEntryName() + " " + root.getJarEntry() + " "
                + report.url(root.getJarFileURL()) + " " + root.getContentType() + " "
                + report.attempt(() -> root.getInputStream()));
    }

    /** A multi-release entry by URL: the base entry, and with #runtime the one this runtime loads. */
    private void versions() throws Exception {
        for (String name : new String[] {"probe/mr.txt", "probe/mr.txt#runtime"}) {
            URL url = new URL("jar:" + mainJar + "!/" + name);
            JarURLConnection connection = (JarURLConnection) url.openConnection();
            JarEntry entry = connection.getJarEntry();
            report.line("versioned url " + name, Report.text(url.openStream()) + ", entry " + entry.getName() + " "
                    + realName(entry) + ", versioned stream " + versionedStreamSize(connection.getJarFile()));
        }
    }

    private static String realName(JarEntry entry) {
        try {
            return (String) JarEntry.class.getMethod("getRealName").invoke(entry);
        } catch (ReflectiveOperationException beforeJava10) {
            return "(no real name)";
        }
    }

    private static String versionedStreamSize(JarFile file) {
        try {
            Method versioned = JarFile.class.getMethod("versionedStream");
            return String.valueOf(((java.util.stream.Stream<?>) versioned.invoke(file)).count());
        } catch (ReflectiveOperationException beforeJava9) {
            return "(none)";
        }
    }

    /** A signed entry's signers through the JarFile: none until it has been read to its end. */
    private void signers() throws Exception {
        URL signed = probe.signed.S.class.getProtectionDomain().getCodeSource().getLocation();
        JarURLConnection connection = (JarURLConnection) new URL("jar:" + signed + "!/").openConnection();
        connection.setUseCaches(false);
        JarFile file = connection.getJarFile();
        JarEntry entry = file.getJarEntry("probe/signed/S.class");
        String before = String.valueOf(entry.getCodeSigners());
        try (InputStream in = file.getInputStream(entry)) {
            while (in.read() != -1) {
                continue;
            }
        }
        report.line("signed entry in its jar file", "before reading " + before + ", after "
                + entry.getCodeSigners().length + " signer " + entry.getCertificates().length + " certificates, "
                + "fresh entry " + file.getJarEntry("probe/signed/S.class").getCodeSigners().length);
        file.close();
        report.line("closed jar file", report.attempt(() -> file.getEntry("probe/signed/S.class")));
    }

    /**
     * One jar file handed the entries of another, as code that keeps entries apart from their jar files may:
     * ZipFile reads an entry it is handed by its name, so a name both jars hold reads this jar's, and one it
     * lacks reads nothing.
     */
    private void entriesOfAnotherJar() throws Exception {
        JarFile a = ownJarFile(probe.liba.AService.class);
        JarFile b = ownJarFile(probe.libb.BService.class);
        try {
            List<String> read = new ArrayList<String>();
            for (String name : new String[] {"dup.txt", "probe/libb/BService.class"}) {
                read.add(name + " " + Report.digest(a.getInputStream(b.getJarEntry(name))));
            }
            report.line("jar file of a.jar, entries of b.jar", read.toString());
        } finally {
            a.close();
            b.close();
        }
    }

    /** A jar file of the jar a class comes from, through its jar: connection, which the caller closes. */
    private static JarFile ownJarFile(Class<?> type) throws IOException {
        URL jar = type.getProtectionDomain().getCodeSource().getLocation();
        JarURLConnection connection = (JarURLConnection) new URL("jar:" + jar + "!/").openConnection();
        connection.setUseCaches(false);
        return connection.getJarFile();
    }
}
