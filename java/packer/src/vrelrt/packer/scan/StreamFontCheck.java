package vrelrt.packer.scan;

import java.util.ArrayList;
import java.util.List;
import vrelrt.packer.base.Warnings;

/**
 * Finds code that makes a font from a stream (Font.createFont(int,
 * InputStream), Font.createFonts(InputStream)): the runtime copies the whole
 * stream into a file of the temporary folder and reads the font from there,
 * so a font that is a sealed resource lies decrypted in that file while the
 * application runs, and after it when the process is killed. The loader
 * cannot keep it in memory; the fonts made from a File read that file where
 * it is. A look at the constant pool only, as OwnJarCheck's: it warns and
 * never refuses.
 */
final class StreamFontCheck {
    private static final String[] FROM_STREAMS = {"java/awt/Font.createFont(ILjava/io/InputStream;)",
        "java/awt/Font.createFonts(Ljava/io/InputStream;)"};

    private final List<String> callers = new ArrayList<String>();

    void look(String className, ConstantPool pool) {
        if (pool.refersTo(FROM_STREAMS)) {
            callers.add(className);
        }
    }

    /** One warning for the jar just scanned, if it holds such code; then ready for the next jar. */
    void report(String jar) {
        if (!callers.isEmpty()) {
            Warnings.warn(jar + ": " + Warnings.classNames(callers) + (callers.size() == 1 ? " makes" : " make")
                    + " fonts from streams (Font.createFont(int, InputStream) or Font.createFonts(InputStream)),"
                    + " for which the runtime copies each font, decrypted, into a file of the temporary folder"
                    + " while the application runs; ship such a font beside the archive and read it with"
                    + " Font.createFont(int, File)");
        }
        callers.clear();
    }
}
