package probe;

/**
 * Reports, one line each, what the runtime shows an application about its
 * own classes and resources, so a run from its jars and a run from the
 * archive can be compared line by line. PROBE_MODE picks a run that ends in
 * one of the ways a launch can fail instead (as PROBE_CLINIT and, in its
 * superclass, PROBE_SUPER_CLINIT do), one that shows the
 * application's class loader's own URLs, or the runtime's loader's resources.
 */
public final class Probe extends ProbeSuperclass {
    static {
        if (System.getenv("PROBE_CLINIT") != null) {
            throw new IllegalStateException("static initialiser fails", new java.io.IOException("its cause"));
        }
    }

    private Probe() {
    }

    public static void main(String[] args) throws Exception {
        String mode = System.getenv("PROBE_MODE");
        if ("throw".equals(mode)) {
            Failures.uncaught();
        } else if ("missing".equals(mode)) {
            Failures.missingClass();
        } else if ("selftrace".equals(mode)) {
            Failures.ownTrace();
        } else if ("urls".equals(mode)) {
            new LoaderUrls(new Report()).run();
        } else if ("jarcache".equals(mode)) {
            new JarCache(new Report()).run();
        } else if ("system".equals(mode)) {
            new SystemResources(new Report()).run();
        } else {
            Report report = new Report();
            new UrlChecks(report).run();
            new JarChecks(report).run();
            new SizeChecks(report).run();
            ScanChecks scans = new ScanChecks(report);
            scans.run();
            new ThreadChecks(report).run();
            // After the scans, which list the loader's URLs: this adds one.
            new LoaderUrls(report).addedAfterClassPath();
            // Last: a factory can be set once per runtime.
            new UrlChecks(report).withOwnFactory();
            scans.temporaryFiles();
        }
    }
}
