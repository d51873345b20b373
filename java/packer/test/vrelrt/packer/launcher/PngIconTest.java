package vrelrt.packer.launcher;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.awt.image.BufferedImage;
import java.awt.image.IndexColorModel;
import java.io.ByteArrayOutputStream;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.stream.Stream;
import java.util.zip.CRC32;
import javax.imageio.IIOImage;
import javax.imageio.ImageIO;
import javax.imageio.ImageWriteParam;
import javax.imageio.ImageWriter;
import javax.imageio.stream.ImageOutputStream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import vrelrt.packer.base.PackFailure;

/**
 * The icon's own PNG decoder on PNGs that ImageIO writes here, of each
 * colour type and depth the writer makes, plain and interlaced (Adam7),
 * against the samples the image holds: no colour conversion between, 16
 * bits rounded to 8, fewer stretched to the full range.
 */
class PngIconTest {
    private static final int SIZE = PngIcon.SIZE;

    @TempDir
    Path folder;

    private static BufferedImage rgb(int type) {
        BufferedImage image = new BufferedImage(SIZE, SIZE, type);
        for (int y = 0; y < SIZE; y++) {
            for (int x = 0; x < SIZE; x++) {
                image.setRGB(x, y, ((x * 3 + y) & 0xff) << 24 | x << 16 | y << 8 | (x ^ y));
            }
        }
        return image;
    }

    /** An image of that type whose raster holds sample(x, y) in its one band. */
    private static BufferedImage samples(BufferedImage image, int mask) {
        for (int y = 0; y < SIZE; y++) {
            for (int x = 0; x < SIZE; x++) {
                image.getRaster().setSample(x, y, 0, (x * 257 + y * 7 + (x ^ y)) & mask);
            }
        }
        return image;
    }

    private static IndexColorModel palette(int bits, boolean alpha) {
        int colours = 1 << bits;
        byte[] r = new byte[colours];
        byte[] g = new byte[colours];
        byte[] b = new byte[colours];
        byte[] a = new byte[colours];
        for (int i = 0; i < colours; i++) {
            r[i] = (byte) (i * 37);
            g[i] = (byte) (255 - i * 11);
            b[i] = (byte) (i * 101 + 7);
            a[i] = (byte) (alpha ? 255 - i * 3 : 255);
        }
        return alpha ? new IndexColorModel(bits, colours, r, g, b, a) : new IndexColorModel(bits, colours, r, g, b);
    }

    static Stream<Arguments> images() {
        return Stream.of(
                arguments("RGBA, 8 bits", rgb(BufferedImage.TYPE_INT_ARGB), false),
                arguments("RGBA, 8 bits, interlaced", rgb(BufferedImage.TYPE_INT_ARGB), true),
                arguments("RGB, 8 bits, interlaced", rgb(BufferedImage.TYPE_INT_RGB), true),
                arguments("grey, 8 bits", samples(new BufferedImage(SIZE, SIZE, BufferedImage.TYPE_BYTE_GRAY), 0xff),
                        false),
                arguments("grey, 16 bits, interlaced",
                        samples(new BufferedImage(SIZE, SIZE, BufferedImage.TYPE_USHORT_GRAY), 0xffff), true),
                arguments("grey, 1 bit", samples(new BufferedImage(SIZE, SIZE, BufferedImage.TYPE_BYTE_BINARY), 1),
                        false),
                arguments("a palette of 8 bits with transparency", samples(new BufferedImage(SIZE, SIZE,
                        BufferedImage.TYPE_BYTE_INDEXED, palette(8, true)), 0xff), false),
                arguments("a palette of 4 bits, interlaced", samples(new BufferedImage(SIZE, SIZE,
                        BufferedImage.TYPE_BYTE_BINARY, palette(4, false)), 0xf), true));
    }

    /** The image as the icon holds it: BGRA, top row first, from the samples as stored. */
    private static byte[] expected(BufferedImage image) {
        byte[] pixels = new byte[SIZE * SIZE * 4];
        for (int y = 0; y < SIZE; y++) {
            for (int x = 0; x < SIZE; x++) {
                int argb;
                if (image.getType() == BufferedImage.TYPE_BYTE_GRAY) {
                    argb = grey(image.getRaster().getSample(x, y, 0));
                } else if (image.getType() == BufferedImage.TYPE_USHORT_GRAY) {
                    argb = grey((int) Math.round(image.getRaster().getSample(x, y, 0) / 257.0));
                } else {
                    argb = image.getRGB(x, y);
                }
                int at = (y * SIZE + x) * 4;
                pixels[at] = (byte) argb;
                pixels[at + 1] = (byte) (argb >> 8);
                pixels[at + 2] = (byte) (argb >> 16);
                pixels[at + 3] = (byte) (argb >>> 24);
            }
        }
        return pixels;
    }

    private static int grey(int value) {
        return 0xff000000 | value << 16 | value << 8 | value;
    }

    private static byte[] png(BufferedImage image, boolean interlaced) throws Exception {
        ImageWriter writer = ImageIO.getImageWritersByFormatName("png").next();
        ImageWriteParam param = writer.getDefaultWriteParam();
        param.setProgressiveMode(interlaced ? ImageWriteParam.MODE_DEFAULT : ImageWriteParam.MODE_DISABLED);
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        try (ImageOutputStream out = ImageIO.createImageOutputStream(bytes)) {
            writer.setOutput(out);
            writer.write(null, new IIOImage(image, null, null), param);
        } finally {
            writer.dispose();
        }
        return bytes.toByteArray();
    }

    private Path file(String name, byte[] bytes) throws Exception {
        return Files.write(folder.resolve(name), bytes);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("images")
    void decodes(String name, BufferedImage image, boolean interlaced) throws Exception {
        byte[] png = png(image, interlaced);
        assertEquals(interlaced ? 1 : 0, png[28], name + ": the writer's interlace method");
        assertArrayEquals(expected(image), PngIcon.read(file("icon.png", png)), name);
    }

    private static byte[] chunk(String type, byte[] data) {
        byte[] name = type.getBytes(StandardCharsets.US_ASCII);
        CRC32 crc = new CRC32();
        crc.update(name);
        crc.update(data);
        return ByteBuffer.allocate(12 + data.length).putInt(data.length).put(name).put(data).putInt((int) crc.getValue())
                .array();
    }

    /** The PNG with a chunk put in at that offset: 8 is before IHDR, 33 after it. */
    private static byte[] inserted(byte[] png, int at, byte[] chunk) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        out.write(png, 0, at);
        out.write(chunk, 0, chunk.length);
        out.write(png, at, png.length - at);
        return out.toByteArray();
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("images")
    void skipsAChunkItNeedNotKnow(String name, BufferedImage image, boolean interlaced) throws Exception {
        byte[] png = inserted(png(image, interlaced), 33, chunk("zzZz", new byte[] {1, 2, 3}));
        assertArrayEquals(expected(image), PngIcon.read(file("icon.png", png)), name);
    }

    static Stream<Arguments> broken() throws Exception {
        byte[] good = png(rgb(BufferedImage.TYPE_INT_RGB), false);
        byte[] badCrc = good.clone();
        badCrc[20] ^= 1;
        return Stream.of(
                arguments("not a PNG", "GIF89a, a picture of another kind".getBytes(StandardCharsets.US_ASCII),
                        "not a PNG file"),
                arguments("the signature alone", Arrays.copyOf(good, 8), "broken PNG: cut short"),
                arguments("cut in the image data", Arrays.copyOf(good, good.length / 2),
                        "broken PNG: a chunk runs past the end of the file"),
                arguments("no end", Arrays.copyOf(good, good.length - 12), "broken PNG: cut short"),
                arguments("a header that fails its CRC", badCrc, "broken PNG: the IHDR chunk fails its CRC"),
                arguments("a chunk before the header", inserted(good, 8, chunk("zzZz", new byte[0])),
                        "broken PNG: IHDR is not the first chunk"),
                arguments("an unknown critical chunk", inserted(good, 33, chunk("ABCD", new byte[] {0})),
                        "broken PNG: unknown critical chunk ABCD"),
                arguments("another size", png(new BufferedImage(255, 256, BufferedImage.TYPE_INT_RGB), false),
                        "is 255x256, the icon needs 256x256"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("broken")
    void refused(String name, byte[] bytes, String problem) throws Exception {
        Path icon = file("icon.png", bytes);
        PackFailure refused = assertThrows(PackFailure.class, () -> PngIcon.read(icon), name);
        assertEquals("icon " + icon + ": " + problem, refused.getMessage(), name);
    }
}
