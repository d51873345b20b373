package vrelrt.packer.launcher;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.zip.CRC32;
import java.util.zip.DataFormatException;
import java.util.zip.Inflater;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.SystemReason;

/**
 * A 256 x 256 PNG read into the launcher's icon: straight BGRA, top row
 * first. The decoder is its own (chunks, inflate, the five filters, Adam7),
 * so every colour type and depth gives the stored samples as they are: no
 * gamma, colour space or palette conversion of an imaging library comes
 * between. 16-bit samples are scaled to 8 bits with rounding, grey of fewer
 * bits is stretched to the full range, and tRNS gives alpha.
 */
public final class PngIcon {
    static final int SIZE = 256;
    private static final byte[] SIGNATURE = {(byte) 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    private static final int GRAY = 0;
    private static final int RGB = 2;
    private static final int PALETTE = 3;
    private static final int GRAY_ALPHA = 4;
    private static final int RGBA = 6;
    /** Adam7: x0, y0, dx, dy of each pass. */
    private static final int[][] PASSES = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4},
        {1, 0, 2, 2}, {0, 1, 1, 2}};

    private final Path file;
    private int depth;
    private int colourType;
    private int channels;
    private byte[] palette;
    private byte[] transparency;

    private PngIcon(Path file) {
        this.file = file;
    }

    /** SIZE * SIZE * 4 bytes of BGRA. */
    public static byte[] read(Path file) throws PackFailure {
        byte[] data;
        try {
            data = Files.readAllBytes(file);
        } catch (IOException e) {
            throw new PackFailure("icon " + file + ": cannot be read (" + SystemReason.of(e) + ")");
        }
        return new PngIcon(file).decode(data);
    }

    private byte[] decode(byte[] data) throws PackFailure {
        if (data.length < SIGNATURE.length || SettingsRecord.indexOf(data, SIGNATURE, 0) != 0) {
            throw fail("not a PNG file");
        }
        ByteArrayOutputStream compressed = new ByteArrayOutputStream();
        boolean header = false;
        boolean ended = false;
        boolean interlaced = false;
        int at = SIGNATURE.length;
        while (!ended) {
            if (data.length - at < 12) {
                throw broken("cut short");
            }
            long length = u32(data, at);
            if (length > data.length - at - 12) {
                throw broken("a chunk runs past the end of the file");
            }
            String type = new String(data, at + 4, 4, StandardCharsets.ISO_8859_1);
            int body = at + 8;
            int size = (int) length;
            CRC32 crc = new CRC32();
            crc.update(data, at + 4, size + 4);
            if (crc.getValue() != u32(data, body + size)) {
                throw broken("the " + type + " chunk fails its CRC");
            }
            if (!header && !type.equals("IHDR")) {
                throw broken("IHDR is not the first chunk");
            }
            if (type.equals("IHDR")) {
                interlaced = readHeader(data, body, size);
                header = true;
            } else if (type.equals("PLTE")) {
                palette = Arrays.copyOfRange(data, body, body + size);
            } else if (type.equals("tRNS")) {
                transparency = Arrays.copyOfRange(data, body, body + size);
            } else if (type.equals("IDAT")) {
                compressed.write(data, body, size);
            } else if (type.equals("IEND")) {
                ended = true;
            } else if ((data[at + 4] & 0x20) == 0) {
                throw broken("unknown critical chunk " + type);
            }
            at = body + size + 4;
        }
        if (colourType == PALETTE && palette == null) {
            throw broken("a palette image without PLTE");
        }
        byte[] raw = inflate(compressed.toByteArray(), rawSize(interlaced));
        byte[] pixels = new byte[SIZE * SIZE * 4];
        int offset = 0;
        for (int[] pass : interlaced ? PASSES : new int[][] {{0, 0, 1, 1}}) {
            int width = (SIZE - pass[0] + pass[2] - 1) / pass[2];
            int height = (SIZE - pass[1] + pass[3] - 1) / pass[3];
            if (width == 0 || height == 0) {
                continue;
            }
            int rowBytes = (width * channels * depth + 7) / 8;
            int pixelBytes = Math.max(1, channels * depth / 8);
            byte[] previous = new byte[rowBytes];
            for (int row = 0; row < height; row++) {
                byte[] line = unfilter(raw, offset, rowBytes, pixelBytes, previous);
                offset += rowBytes + 1;
                for (int column = 0; column < width; column++) {
                    put(pixels, pass[0] + column * pass[2], pass[1] + row * pass[3], line, column);
                }
                previous = line;
            }
        }
        return pixels;
    }

    private boolean readHeader(byte[] data, int body, int size) throws PackFailure {
        if (size != 13) {
            throw broken("IHDR is not 13 bytes");
        }
        long width = u32(data, body);
        long height = u32(data, body + 4);
        depth = data[body + 8] & 0xff;
        colourType = data[body + 9] & 0xff;
        int interlace = data[body + 12] & 0xff;
        if (width != SIZE || height != SIZE) {
            throw fail("is " + width + "x" + height + ", the icon needs " + SIZE + "x" + SIZE);
        }
        boolean known;
        switch (colourType) {
            case GRAY: channels = 1; known = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
            case RGB: channels = 3; known = depth == 8 || depth == 16; break;
            case PALETTE: channels = 1; known = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
            case GRAY_ALPHA: channels = 2; known = depth == 8 || depth == 16; break;
            case RGBA: channels = 4; known = depth == 8 || depth == 16; break;
            default: known = false;
        }
        if (!known || data[body + 10] != 0 || data[body + 11] != 0 || interlace > 1) {
            throw broken("IHDR states colour type " + colourType + " at depth " + depth + ", or a method PNG lacks");
        }
        return interlace == 1;
    }

    private int rawSize(boolean interlaced) {
        int total = 0;
        for (int[] pass : interlaced ? PASSES : new int[][] {{0, 0, 1, 1}}) {
            int width = (SIZE - pass[0] + pass[2] - 1) / pass[2];
            int height = (SIZE - pass[1] + pass[3] - 1) / pass[3];
            if (width > 0 && height > 0) {
                total += height * (1 + (width * channels * depth + 7) / 8);
            }
        }
        return total;
    }

    private byte[] inflate(byte[] compressed, int size) throws PackFailure {
        Inflater inflater = new Inflater();
        try {
            inflater.setInput(compressed);
            byte[] raw = new byte[size];
            int got = 0;
            while (got < size) {
                int n = inflater.inflate(raw, got, size - got);
                if (n == 0 && (inflater.finished() || inflater.needsInput() || inflater.needsDictionary())) {
                    throw broken("the image data ends early");
                }
                got += n;
            }
            return raw;
        } catch (DataFormatException e) {
            throw broken("the image data does not inflate");
        } finally {
            inflater.end();
        }
    }

    private byte[] unfilter(byte[] raw, int offset, int rowBytes, int bpp, byte[] previous) throws PackFailure {
        int filter = raw[offset] & 0xff;
        byte[] line = new byte[rowBytes];
        for (int i = 0; i < rowBytes; i++) {
            int x = raw[offset + 1 + i] & 0xff;
            int a = i >= bpp ? line[i - bpp] & 0xff : 0;
            int b = previous[i] & 0xff;
            int c = i >= bpp ? previous[i - bpp] & 0xff : 0;
            switch (filter) {
                case 0: break;
                case 1: x += a; break;
                case 2: x += b; break;
                case 3: x += (a + b) >>> 1; break;
                case 4: x += paeth(a, b, c); break;
                default: throw broken("a row has the unknown filter " + filter);
            }
            line[i] = (byte) x;
        }
        return line;
    }

    private static int paeth(int a, int b, int c) {
        int p = a + b - c;
        int pa = Math.abs(p - a);
        int pb = Math.abs(p - b);
        int pc = Math.abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }

    /** The sample at index of a row, as stored (1 to 16 bits). */
    private int sample(byte[] line, int index) {
        if (depth == 16) {
            return (line[2 * index] & 0xff) << 8 | (line[2 * index + 1] & 0xff);
        }
        if (depth == 8) {
            return line[index] & 0xff;
        }
        int bit = index * depth;
        return (line[bit / 8] & 0xff) >>> (8 - depth - bit % 8) & ((1 << depth) - 1);
    }

    private int eight(int value) {
        if (depth == 16) {
            return (value * 255 + 32895) >>> 16;
        }
        return value * 255 / ((1 << depth) - 1);
    }

    private void put(byte[] pixels, int x, int y, byte[] line, int column) throws PackFailure {
        int first = column * channels;
        int r;
        int g;
        int b;
        int alpha = 255;
        switch (colourType) {
            case PALETTE: {
                int index = sample(line, column);
                if (3 * index + 2 >= palette.length) {
                    throw broken("a pixel names a colour past the palette");
                }
                r = palette[3 * index] & 0xff;
                g = palette[3 * index + 1] & 0xff;
                b = palette[3 * index + 2] & 0xff;
                if (transparency != null && index < transparency.length) {
                    alpha = transparency[index] & 0xff;
                }
                break;
            }
            case GRAY:
            case GRAY_ALPHA: {
                int gray = sample(line, first);
                r = g = b = eight(gray);
                if (colourType == GRAY_ALPHA) {
                    alpha = eight(sample(line, first + 1));
                } else if (transparency != null && transparency.length >= 2 && gray == u16(transparency, 0)) {
                    alpha = 0;
                }
                break;
            }
            default: {
                int red = sample(line, first);
                int green = sample(line, first + 1);
                int blue = sample(line, first + 2);
                r = eight(red);
                g = eight(green);
                b = eight(blue);
                if (colourType == RGBA) {
                    alpha = eight(sample(line, first + 3));
                } else if (transparency != null && transparency.length >= 6 && red == u16(transparency, 0)
                        && green == u16(transparency, 2) && blue == u16(transparency, 4)) {
                    alpha = 0;
                }
            }
        }
        int at = (y * SIZE + x) * 4;
        pixels[at] = (byte) b;
        pixels[at + 1] = (byte) g;
        pixels[at + 2] = (byte) r;
        pixels[at + 3] = (byte) alpha;
    }

    private static long u32(byte[] data, int at) {
        return (long) u16(data, at) << 16 | u16(data, at + 2);
    }

    private static int u16(byte[] data, int at) {
        return (data[at] & 0xff) << 8 | (data[at + 1] & 0xff);
    }

    private PackFailure broken(String problem) {
        return fail("broken PNG: " + problem);
    }

    private PackFailure fail(String problem) {
        return new PackFailure("icon " + file + ": " + problem);
    }
}
