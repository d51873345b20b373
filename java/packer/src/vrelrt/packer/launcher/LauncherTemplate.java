package vrelrt.packer.launcher;

import java.io.IOException;
import java.io.InputStream;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.Streams;

/**
 * The launcher exe as the build made it once for this source tree, carried
 * in vrel-pack.jar: its settings record empty, its icon the drawn one.
 */
public final class LauncherTemplate {
    private static final String RESOURCE = "/vrelrt/packer/launcher-template.exe";
    /** BITMAPINFOHEADER, 256 x 256 x 4 bytes of colour, the 1-bit mask for twice the height. */
    private static final int ICON_HEADER = 40;
    private static final int ICON_BYTES = ICON_HEADER + PngIcon.SIZE * PngIcon.SIZE * 4 + 32 * 2 * PngIcon.SIZE;

    public final byte[] image;
    public final SettingsRecord record;

    private LauncherTemplate(byte[] image) throws PackFailure {
        this.image = image;
        this.record = SettingsRecord.find(image);
    }

    public static LauncherTemplate load() throws PackFailure {
        try (InputStream in = LauncherTemplate.class.getResourceAsStream(RESOURCE)) {
            if (in == null) {
                throw new PackFailure("this jar holds no launcher template (" + RESOURCE + "): use vrel-pack.jar");
            }
            return new LauncherTemplate(Streams.readAll(in));
        } catch (IOException e) {
            throw new PackFailure("the launcher template in this jar cannot be read (" + e.getMessage() + ")");
        }
    }

    /** The icon image's colour bytes replaced by pixels (BGRA, top row first); its header and mask stay. */
    public void setIcon(byte[] pixels) throws PackFailure {
        int[] icon = PeImage.iconResource(image);
        if (icon[1] != ICON_BYTES || icon[0] + ICON_BYTES > image.length) {
            throw new PackFailure("the launcher template in this jar is unusable: its icon is not one 256 x 256 image");
        }
        int row = PngIcon.SIZE * 4;
        // A DIB stores its rows bottom up.
        for (int y = 0; y < PngIcon.SIZE; y++) {
            System.arraycopy(pixels, y * row, image, icon[0] + ICON_HEADER + (PngIcon.SIZE - 1 - y) * row, row);
        }
    }
}
