package probe;

import java.lang.reflect.Field;
import java.net.URL;
import java.security.CodeSigner;
import java.security.CodeSource;
import java.security.Timestamp;
import java.security.cert.Certificate;
import java.security.cert.X509Certificate;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.ServiceLoader;
import java.util.jar.Manifest;

/** What the probe's jars are to the runtime: directories, versions, manifests, packages, signers, order. */
final class JarChecks {
    private final Report report;
    private final ClassLoader loader = Probe.class.getClassLoader();

    JarChecks(Report report) {
        this.report = report;
    }

    void run() throws Exception {
        directories();
        versions();
        manifests();
        codeSources();
        order();
    }

    private void directories() throws Exception {
        report.line("dir with slash", report.url(loader.getResource("probe/data/")));
        report.line("dir without slash", report.url(loader.getResource("probe/data")));
        report.line("dirs in every jar", report.urls(loader.getResources("probe/data")));
        report.line("dir stream", report.attempt(() -> loader.getResourceAsStream("probe/data/").read()));
        report.line("dir of a jar without dir entries", report.url(loader.getResource("probe/libc/")));
        report.line("file as dir", report.url(loader.getResource("probe/note.txt/")));
        report.line("folder resource", report.url(loader.getResource("settings.txt")));
        report.line("folder resource reads", Report.text(loader.getResourceAsStream("settings.txt")));
    }

    private void versions() throws Exception {
        report.line("versioned class", Mr.version());
        report.line("versioned resource", report.url(loader.getResource("probe/mr.txt")));
        report.line("versioned resource reads", Report.text(loader.getResourceAsStream("probe/mr.txt")));
        report.line("versioned resource by URL", Report.text(new URL(loader.getResource("probe/mr.txt").toString()).openStream()));
        report.line("version's own name", report.url(loader.getResource("META-INF/versions/9/probe/mr.txt")));
    }

    private void manifests() throws Exception {
        List<String> titles = new ArrayList<String>();
        for (URL url : Collections.list(loader.getResources("META-INF/MANIFEST.MF"))) {
            Manifest manifest = new Manifest(url.openStream());
            titles.add(report.url(url) + "=" + manifest.getMainAttributes().getValue("Implementation-Title"));
        }
        report.line("manifests", titles.toString());
        Package main = Probe.class.getPackage();
        report.line("package", main.getName() + " " + main.getImplementationTitle() + " "
                + main.getImplementationVersion() + " " + main.getImplementationVendor() + " "
                + main.getSpecificationTitle() + " " + main.isSealed());
        Package sealed = probe.sealed.InSealed.class.getPackage();
        report.line("sealed package", sealed.getImplementationTitle() + " " + sealed.isSealed() + " "
                + sealed.isSealed(Probe.class.getProtectionDomain().getCodeSource().getLocation()));
        Package liba = probe.liba.AService.class.getPackage();
        report.line("lib package", liba.getImplementationTitle() + " " + liba.getImplementationVersion());
        report.line("opened by the manifest", report.attempt(() -> {
            Field value = String.class.getDeclaredField("value");
            value.setAccessible(true);
            return value.get("x") != null;
        }));
        report.line("exported by the manifest", report.attempt(() -> {
            Class<?> names = Class.forName("sun.security.x509.X500Name");
            return names.getConstructor(String.class).newInstance("CN=x").toString();
        }));
    }

    private void codeSources() {
        for (Class<?> type : new Class<?>[] {Probe.class, probe.liba.AService.class, probe.libb.BService.class,
            probe.libc.C.class, probe.plain.P.class, probe.signed.S.class}) {
            CodeSource source = type.getProtectionDomain().getCodeSource();
            report.line("code source " + type.getName(), report.url(source.getLocation()) + " "
                    + subjects(source.getCertificates()) + " signers " + subjects(type.getSigners())
                    + " code signers " + (source.getCodeSigners() == null ? 0 : source.getCodeSigners().length));
            report.line("time stamp " + type.getName(), timeStamps(source.getCodeSigners()));
        }
    }

    /** Who stamped each signature and when, as the runtime read it from the jar. */
    private static String timeStamps(CodeSigner[] signers) {
        List<String> stamps = new ArrayList<String>();
        for (CodeSigner signer : signers == null ? new CodeSigner[0] : signers) {
            Timestamp stamp = signer.getTimestamp();
            stamps.add(stamp == null ? "none" : "by " + subjects(stamp.getSignerCertPath().getCertificates().toArray())
                    + " at " + stamp.getTimestamp().toInstant());
        }
        return stamps.toString();
    }

    private static String subjects(Object[] certificates) {
        List<String> names = new ArrayList<String>();
        if (certificates != null) {
            for (Object certificate : certificates) {
                names.add(certificate instanceof X509Certificate
                        ? ((X509Certificate) certificate).getSubjectX500Principal().getName()
                        : ((Certificate) certificate).getType());
            }
        }
        return names.toString();
    }

    private void order() throws Exception {
        report.line("first dup", Report.text(loader.getResourceAsStream("dup.txt")));
        List<String> all = new ArrayList<String>();
        for (URL url : Collections.list(loader.getResources("dup.txt"))) {
            all.add(Report.text(url.openStream()));
        }
        report.line("all dups", all.toString());
        List<String> services = new ArrayList<String>();
        for (Service service : ServiceLoader.load(Service.class)) {
            services.add(service.name());
        }
        report.line("services", services.toString());
        report.line("plain jar resource", report.url(loader.getResource("probe/plain/p.txt")));
        report.line("plain jar resource reads", Report.text(loader.getResourceAsStream("probe/plain/p.txt")));
        report.line("jar missing from the Class-Path", report.url(loader.getResource("probe/late/late.txt")) + " "
                + Report.text(loader.getResourceAsStream("probe/late/late.txt")));
    }
}
