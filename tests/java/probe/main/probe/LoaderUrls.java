package probe;

import java.io.File;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * The application's class loader as a URLClassLoader: its URLs as they are,
 * and a jar added to it as plugin hosts add one, through reflection.
 */
final class LoaderUrls {
    private final Report report;
    private final ClassLoader loader = Probe.class.getClassLoader();

    LoaderUrls(Report report) {
        this.report = report;
    }

    void run() throws Exception {
        if (!(loader instanceof URLClassLoader)) {
            report.line("loader urls", "not a URLClassLoader");
            return;
        }
        URLClassLoader urls = (URLClassLoader) loader;
        report.line("loader urls", list(urls.getURLs()));
        addExtraJar(urls);
        report.line("after addURL", list(urls.getURLs()));
        report.line("added resource", report.url(loader.getResource("probe/extra/e.txt")) + " "
                + Report.text(loader.getResourceAsStream("probe/extra/e.txt")));
        Class<?> added = Class.forName("probe.extra.E", false, loader);
        report.line("added class", added.getClassLoader() == loader ? "from the application's loader, code source "
                + report.url(added.getProtectionDomain().getCodeSource().getLocation()) : "from another loader");
    }

    /**
     * A name that both the class path and a jar added later hold: the class path's comes first. Where the
     * application's loader is no URLClassLoader, Java 8's stands in for it, which java -jar made of the main
     * jar alone and which follows the jars' Class-Path itself.
     */
    void addedAfterClassPath() throws Exception {
        URLClassLoader urls = loader instanceof URLClassLoader ? (URLClassLoader) loader : new URLClassLoader(
                new URL[] {Probe.class.getProtectionDomain().getCodeSource().getLocation()}, loader.getParent());
        addExtraJar(urls);
        List<String> all = new ArrayList<String>();
        for (URL url : Collections.list(urls.getResources("dup.txt"))) {
            all.add(Report.text(url.openStream()));
        }
        report.line("added jar after the class path", "first " + Report.text(urls.getResource("dup.txt").openStream())
                + ", all " + all);
        if (urls != loader) {
            urls.close();
        }
    }

    private static void addExtraJar(URLClassLoader urls) throws Exception {
        URL extra = new File("lib/extra.jar").getAbsoluteFile().toURI().toURL();
        Method add = URLClassLoader.class.getDeclaredMethod("addURL", URL.class);
        add.setAccessible(true);
        add.invoke(urls, extra);
    }

    private String list(URL[] all) {
        List<String> out = new ArrayList<String>();
        for (URL url : all) {
            out.add(report.url(url));
        }
        return out.toString();
    }
}
