package vrelrt.loader;

import java.io.File;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.net.URISyntaxException;
import java.net.URL;
import java.util.Arrays;

/**
 * The archive's Main-Class. Reads the key block from standard input, opens
 * the encrypted application inside this same archive and runs its main. Every
 * refusal is one line on standard error and an exit code from
 * {@link ExitCode}; once the application runs, its exit code and uncaught
 * exceptions are its own, as under java -jar.
 */
public final class Boot {
    private Boot() {
    }

    public static void main(String[] args) throws Throwable {
        Method main;
        try {
            main = prepare();
        } catch (LoaderFailure failure) {
            failure.reportAndHalt();
            return;
        }
        try {
            main.invoke(null, (Object) args);
        } catch (InvocationTargetException e) {
            throw withoutLoaderFrames(e.getCause(), main.getDeclaringClass().getName());
        }
    }

    private static Method prepare() throws LoaderFailure {
        CipherLookup lookup = CipherLookup.start();
        RuntimeGuard.checkEnvironment();
        RuntimeGuard.StartOptions startOptions = RuntimeGuard.checkStartOptions();
        CipherSettings settings = KeyBlock.read(System.in);
        lookup.transformation(settings.transformation);
        URL archiveUrl = ownArchive();
        ArchiveReader archive = ArchiveReader.open(toFile(archiveUrl), settings, lookup, startOptions);
        ClassLoader platform = ClassLoader.getSystemClassLoader().getParent();
        ArchiveClassLoader loader = new ArchiveClassLoader(archive, archiveUrl, platform);
        String mainClassName = archive.index.mainClass;
        Method main;
        try {
            // Not initialised here: a failing static initialiser is the
            // application's own exception and is reported as java -jar would.
            Class<?> mainClass = Class.forName(mainClassName, false, loader);
            main = mainClass.getMethod("main", String[].class);
        } catch (ClassNotFoundException e) {
            throw cannotStart("main class " + mainClassName + " is not in the archive");
        } catch (NoSuchMethodException e) {
            throw cannotStart("main class " + mainClassName + " has no public main(String[])");
        } catch (LinkageError e) {
            throw cannotStart("main class " + mainClassName + " cannot be loaded: " + e);
        }
        if (!Modifier.isStatic(main.getModifiers())) {
            throw cannotStart("main method of " + mainClassName + " is not static");
        }
        // java -jar accepts a main class that is not public; reflection needs leave.
        main.setAccessible(true);
        Thread.currentThread().setContextClassLoader(loader);
        return main;
    }

    private static URL ownArchive() throws LoaderFailure {
        URL location = Boot.class.getProtectionDomain().getCodeSource().getLocation();
        if (location == null) {
            throw new LoaderFailure(ExitCode.ARCHIVE_DAMAGED, "archive damaged: the loader cannot tell which file it runs from");
        }
        return location;
    }

    private static File toFile(URL url) throws LoaderFailure {
        try {
            return new File(url.toURI());
        } catch (URISyntaxException | IllegalArgumentException e) {
            throw new LoaderFailure(ExitCode.ARCHIVE_DAMAGED, "archive damaged: the loader does not run from a local file");
        }
    }

    /**
     * Cuts the reflective call and this class from the trace, so an uncaught
     * application exception prints as it would under a plain java -jar.
     */
    private static Throwable withoutLoaderFrames(Throwable thrown, String mainClassName) {
        StackTraceElement[] trace = thrown.getStackTrace();
        for (int i = trace.length - 1; i >= 0; i--) {
            if (trace[i].getClassName().equals(mainClassName) && trace[i].getMethodName().equals("main")) {
                thrown.setStackTrace(Arrays.copyOf(trace, i + 1));
                break;
            }
        }
        return thrown;
    }

    private static LoaderFailure cannotStart(String what) {
        return new LoaderFailure(ExitCode.CANNOT_START, "cannot start the application: " + what);
    }
}
