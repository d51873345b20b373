package realapp.system;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URI;
import java.net.URL;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileSystems;
import java.nio.file.spi.FileSystemProvider;
import java.util.Collections;
import java.util.concurrent.CompletableFuture;
import java.util.logging.LogManager;
import java.util.logging.Logger;

/**
 * What the runtime looks up through the system class loader, which from the
 * jars is the application's own loader: logging's handler and formatter that
 * the application's logging.properties names, a charset of a library's
 * CharsetProvider (ICU4J's UTF-7), a file system provider of its own, and a
 * class and a resource asked of the system class loader by name. The first
 * argument picks one.
 */
public final class Main {
    private Main() {
    }

    public static void main(String[] args) throws Exception {
        switch (args[0]) {
            case "logging":
                logging();
                break;
            case "charsets":
                charsets();
                break;
            case "file systems":
                fileSystems();
                break;
            default:
                bySystemClassLoader();
        }
    }

    private static void logging() throws IOException {
        try (InputStream configuration = Main.class.getResourceAsStream("logging.properties")) {
            LogManager.getLogManager().readConfiguration(configuration);
        }
        Logger logger = Logger.getLogger("realapp.system");
        logger.info("configured from the application's logging.properties");
        logger.fine("below the level, so published by no handler");
        logger.warning("a warning, through both handlers");
        System.out.println("records the application's handler counted: " + CountingHandler.counted());
    }

    private static void charsets() {
        Charset utf7 = Charset.forName("UTF-7");
        System.out.println("UTF-7 is " + utf7.getClass().getName() + ", named " + utf7.name());
        byte[] encoded = "Hi Mom -\u263a-!".getBytes(utf7);
        System.out.println("encoded: " + new String(encoded, StandardCharsets.US_ASCII));
        System.out.println("decoded again: " + new String(encoded, utf7).equals("Hi Mom -\u263a-!"));
        System.out.println("SCSU supported: " + Charset.isSupported("SCSU"));
    }

    private static void fileSystems() throws IOException {
        boolean installed = false;
        for (FileSystemProvider provider : FileSystemProvider.installedProviders()) {
            installed |= provider.getScheme().equals(NotesProvider.SCHEME);
        }
        System.out.println("the notes provider is installed: " + installed);
        try {
            FileSystems.newFileSystem(URI.create(NotesProvider.SCHEME + ":/"), Collections.<String, Object>emptyMap());
        } catch (IOException answered) {
            System.out.println("the notes provider answers: " + answered.getMessage());
        }
    }

    private static void bySystemClassLoader() throws Exception {
        final ClassLoader system = ClassLoader.getSystemClassLoader();
        System.out.println("the main class's loader is the system class loader: "
                + (Main.class.getClassLoader() == system));
        System.out.println("the system class loader's parent: " + system.getParent().getClass().getName());
        System.out.println("the main thread's context loader is the system class loader: "
                + (Thread.currentThread().getContextClassLoader() == system));
        System.out.println("a common pool thread's context loader is the system class loader: "
                + CompletableFuture.supplyAsync(() -> Thread.currentThread().getContextClassLoader() == system).get());
        URL resource = ClassLoader.getSystemResource("realapp/system/plugin.txt");
        System.out.println("the plugin's text as a system resource: " + (resource == null ? "none" : text(resource)));
        System.out.println("system resources of the file system services: "
                + Collections.list(ClassLoader.getSystemResources(NotesProvider.SERVICES)).size());
        Class<?> plugin = Class.forName("realapp.system.Plugin", true, system);
        System.out.println("the plugin by name: " + plugin.getConstructor().newInstance());
    }

    private static String text(URL url) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        try (InputStream in = url.openStream()) {
            byte[] chunk = new byte[4096];
            for (int n; (n = in.read(chunk)) != -1; ) {
                out.write(chunk, 0, n);
            }
        }
        return new String(out.toByteArray(), StandardCharsets.UTF_8).trim();
    }
}
