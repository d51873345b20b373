package probe;

import java.io.File;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.ArrayList;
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
        URL extra = new File("lib/extra.jar").getAbsoluteFile().toURI().toURL();
        Method add = URLClassLoader.class.getDeclaredMethod("addURL", URL.class);
        add.setAccessible(true);
        add.invoke(loader, extra);
        report.line("after addURL", list(urls.getURLs()));
        report.line("added resource", report.url(loader.getResource("probe/extra/e.txt")) + " "
                + Report.text(loader.getResourceAsStream("probe/extra/e.txt")));
        Class<?> added = Class.forName("probe.extra.E", false, loader);
        report.line("added class", added.getClassLoader() == loader ? "from the application's loader, code source "
                + report.url(added.getProtectionDomain().getCodeSource().getLocation()) : "from another loader");
    }

    private String list(URL[] all) {
        List<String> out = new ArrayList<String>();
        for (URL url : all) {
            out.add(report.url(url));
        }
        return out.toString();
    }
}
