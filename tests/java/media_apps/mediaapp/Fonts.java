package mediaapp;

import java.awt.Font;
import java.io.File;
import java.io.InputStream;
import java.util.Locale;

/**
 * Makes a font from its own TrueType resource through a stream ("stream"),
 * or from the file fonts/font.ttf beside its jar ("file"), says so on a
 * line that ends with "ready", and runs until a file named "go" appears in
 * its working directory (at most a minute), so that its temporary folder
 * can be looked at while it runs.
 */
public final class Fonts {
    private static final long WAIT_MILLIS = 60_000;

    private Fonts() {
    }

    public static void main(String[] args) throws Exception {
        Font font;
        if ("stream".equals(args[0])) {
            try (InputStream in = Fonts.class.getResourceAsStream("/mediaapp/font.ttf")) {
                font = Font.createFont(Font.TRUETYPE_FONT, in);
            }
        } else {
            File jar = new File(Fonts.class.getProtectionDomain().getCodeSource().getLocation().toURI());
            font = Font.createFont(Font.TRUETYPE_FONT, new File(jar.getParentFile(), "fonts/font.ttf"));
        }
        System.out.println("font: " + font.getFontName(Locale.ROOT) + ", " + font.getNumGlyphs() + " glyphs, ready");
        System.out.flush();
        File go = new File("go");
        long end = System.currentTimeMillis() + WAIT_MILLIS;
        while (!go.exists() && System.currentTimeMillis() < end) {
            Thread.sleep(20);
        }
        System.out.println(go.exists() ? "done" : "no go");
    }
}
