package mediaapp;

import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.util.Locale;
import java.util.concurrent.CompletableFuture;
import javax.imageio.ImageIO;
import javax.imageio.ImageReader;
import javax.imageio.spi.IIORegistry;
import javax.imageio.spi.ImageInputStreamSpi;
import javax.imageio.stream.ImageInputStream;
import javax.imageio.stream.MemoryCacheImageInputStream;

/**
 * Reads its own PNG resource every way ImageIO reads a stream, and writes
 * it to one, each the first use of ImageIO in the way the argument names:
 * reads (on the main thread), pool (on a common-pool thread), own choice
 * (the cache chosen with setUseCache(true), then a plugin scan), registry
 * first (IIORegistry.getDefaultInstance before ImageIO, with a provider of
 * its own registered there), outside loader (on a thread whose context
 * loader is the system class loader).
 */
public final class Images {
    private static final String PICTURE = "/mediaapp/picture.png";

    private Images() {
    }

    public static void main(String[] args) throws Exception {
        String mode = args.length > 0 ? args[0] : "reads";
        switch (mode) {
            case "reads":
                reads();
                break;
            case "pool":
                CompletableFuture.runAsync(Images::readsUnchecked).get();
                break;
            case "own choice":
                ImageIO.setUseCache(true);
                ImageIO.scanForPlugins();
                reads();
                break;
            case "registry first":
                IIORegistry.getDefaultInstance().registerServiceProvider(new TextInput());
                System.out.println("ImageIO uses the registry's own provider: "
                        + (ImageIO.createImageInputStream("text") != null));
                reads();
                break;
            case "outside loader":
                Thread thread = new Thread(Images::readsUnchecked);
                thread.setContextClassLoader(ClassLoader.getSystemClassLoader());
                thread.start();
                thread.join();
                break;
            default:
                throw new IllegalArgumentException(mode);
        }
        System.out.println("cache: " + ImageIO.getUseCache());
    }

    private static void readsUnchecked() {
        try {
            reads();
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    private static void reads() throws IOException {
        URL url = Images.class.getResource(PICTURE);
        BufferedImage image = ImageIO.read(url);
        show("read(URL)", image);
        try (InputStream in = url.openStream()) {
            show("read(InputStream)", ImageIO.read(in));
        }
        try (InputStream in = Images.class.getResourceAsStream(PICTURE);
             ImageInputStream images = ImageIO.createImageInputStream(in)) {
            ImageReader reader = ImageIO.getImageReaders(images).next();
            reader.setInput(images);
            show("createImageInputStream", reader.read(0));
            reader.dispose();
        }
        ByteArrayOutputStream written = new ByteArrayOutputStream();
        ImageIO.write(image, "png", written);
        show("write(OutputStream), read back", ImageIO.read(new ByteArrayInputStream(written.toByteArray())));
    }

    private static void show(String how, BufferedImage image) {
        long digest = 0;
        for (int y = 0; y < image.getHeight(); y++) {
            for (int x = 0; x < image.getWidth(); x++) {
                digest = digest * 31 + image.getRGB(x, y);
            }
        }
        System.out.println(how + ": " + image.getWidth() + "x" + image.getHeight() + " " + Long.toHexString(digest));
    }

    /** A provider that ImageIO finds only in the registry the application registered it with. */
    private static final class TextInput extends ImageInputStreamSpi {
        TextInput() {
            super("mediaapp", "1", String.class);
        }

        @Override
        public ImageInputStream createInputStreamInstance(Object input, boolean useCache, File cacheDirectory) {
            return new MemoryCacheImageInputStream(
                    new ByteArrayInputStream(((String) input).getBytes(StandardCharsets.UTF_8)));
        }

        @Override
        public String getDescription(Locale locale) {
            return "text as image input";
        }
    }
}
