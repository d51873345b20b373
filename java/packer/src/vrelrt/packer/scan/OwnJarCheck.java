package vrelrt.packer.scan;

import java.util.ArrayList;
import java.util.List;
import vrelrt.packer.base.Warnings;

/**
 * Finds code that may open a jar of the application by its file, which from
 * the archive is the archive (holding only sealed entries) or no file at
 * all: a jar with classes whose constant pool walks to a jar file (its code
 * source's location, a jar: URL it takes apart, the file URL of a jar:
 * connection, the java.class.path property) and classes that open zip files
 * (ZipFile, JarFile, a zip file system, a zip stream), the same class or two
 * of one jar. A look at the constant pool only: it can miss such code, or
 * name code that opens other zips, so it warns and never refuses.
 */
final class OwnJarCheck {
    private static final String[] WALKS = {"java/security/ProtectionDomain.getCodeSource(",
        "java/security/CodeSource.getLocation(", "java/net/JarURLConnection.getJarFileURL("};
    /** String constants that name a jar's file or the class path, as code that parses them holds them. */
    private static final String[] WALK_TEXTS = {"jar:", "java.class.path"};
    private static final String[] OPENS = {"java/util/zip/ZipFile.<init>(", "java/util/jar/JarFile.<init>(",
        "java/nio/file/FileSystems.newFileSystem(", "java/util/zip/ZipInputStream.<init>(",
        "java/util/jar/JarInputStream.<init>("};

    private final List<String> both = new ArrayList<String>();
    private final List<String> walkers = new ArrayList<String>();
    private final List<String> openers = new ArrayList<String>();

    void look(String className, ConstantPool pool) {
        boolean walks = pool.refersTo(WALKS) || pool.holdsString(WALK_TEXTS);
        boolean opens = pool.refersTo(OPENS);
        if (walks && opens) {
            both.add(className);
        } else if (walks) {
            walkers.add(className);
        } else if (opens) {
            openers.add(className);
        }
    }

    /** One warning for the jar just scanned, if it holds such code; then ready for the next jar. */
    void report(String jar) {
        String advice = ", which from the archive is the archive, holding only sealed entries, or no file at all;"
                + " ship the files such code reads beside the archive";
        if (!both.isEmpty()) {
            Warnings.warn(jar + ": " + Warnings.classNames(both) + " may open " + (both.size() == 1 ? "its" : "their")
                    + " own jar file as a zip" + advice);
        } else if (!walkers.isEmpty() && !openers.isEmpty()) {
            Warnings.warn(jar + ": " + Warnings.classNames(walkers) + (walkers.size() == 1 ? " finds its jar file and "
                    : " find their jar file and ") + Warnings.classNames(openers)
                    + (openers.size() == 1 ? " opens" : " open") + " zip files: together they may open the jar as a zip"
                    + advice);
        }
        both.clear();
        walkers.clear();
        openers.clear();
    }
}
