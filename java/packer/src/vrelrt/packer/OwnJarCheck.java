package vrelrt.packer;

import java.io.ByteArrayInputStream;
import java.io.DataInputStream;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;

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
final class OwnJarScan {
    private static final String[] WALKS = {"java/security/ProtectionDomain.getCodeSource",
        "java/security/CodeSource.getLocation", "java/net/JarURLConnection.getJarFileURL"};
    /** String constants that name a jar's file or the class path, as code that parses them holds them. */
    private static final String[] WALK_TEXTS = {"jar:", "java.class.path"};
    private static final String[] OPENS = {"java/util/zip/ZipFile.<init>", "java/util/jar/JarFile.<init>",
        "java/nio/file/FileSystems.newFileSystem", "java/util/zip/ZipInputStream.<init>",
        "java/util/jar/JarInputStream.<init>"};

    private static final int WALKS_TO_ITS_JAR = 1;
    private static final int OPENS_ZIPS = 2;

    private final List<String> both = new ArrayList<String>();
    private final List<String> walkers = new ArrayList<String>();
    private final List<String> openers = new ArrayList<String>();

    void scan(String entryName, byte[] data) {
        if (!entryName.endsWith(".class") || data == null) {
            return;
        }
        String name = entryName.substring(0, entryName.length() - ".class".length()).replace('/', '.');
        try {
            int found = uses(data);
            if (found == (WALKS_TO_ITS_JAR | OPENS_ZIPS)) {
                both.add(name);
            } else if (found == WALKS_TO_ITS_JAR) {
                walkers.add(name);
            } else if (found == OPENS_ZIPS) {
                openers.add(name);
            }
        } catch (IOException | RuntimeException notAClassFile) {
            // A resource that merely ends in .class is not code.
        }
    }

    /** One warning for the jar just scanned, if it holds such code; then ready for the next jar. */
    void report(String jar) {
        String advice = ", which from the archive is the archive, holding only sealed entries, or no file at all;"
                + " ship the files such code reads beside the archive";
        if (!both.isEmpty()) {
            Warnings.warn(jar + ": " + names(both) + " may open " + (both.size() == 1 ? "its" : "their")
                    + " own jar file as a zip" + advice);
        } else if (!walkers.isEmpty() && !openers.isEmpty()) {
            Warnings.warn(jar + ": " + names(walkers) + (walkers.size() == 1 ? " finds its jar file and "
                    : " find their jar file and ") + names(openers) + (openers.size() == 1 ? " opens" : " open")
                    + " zip files: together they may open the jar as a zip" + advice);
        }
        both.clear();
        walkers.clear();
        openers.clear();
    }

    private static String names(List<String> classes) {
        int shown = Math.min(3, classes.size());
        return String.join(", ", classes.subList(0, shown))
                + (classes.size() > shown ? " and " + (classes.size() - shown) + " more" : "");
    }

    /** WALKS_TO_ITS_JAR and OPENS_ZIPS, as the class's constant pool shows them. */
    private static int uses(byte[] data) throws IOException {
        DataInputStream in = new DataInputStream(new ByteArrayInputStream(data));
        if (in.readInt() != 0xCAFEBABE) {
            return 0;
        }
        in.readInt();
        int count = in.readUnsignedShort();
        String[] utf8 = new String[count];
        int[][] refs = new int[count][];
        boolean[] isString = new boolean[count];
        for (int i = 1; i < count; i++) {
            int tag = in.readUnsignedByte();
            switch (tag) {
                case 1:
                    utf8[i] = in.readUTF();
                    break;
                case 7: case 8: case 16: case 19: case 20:
                    refs[i] = new int[] {in.readUnsignedShort()};
                    isString[i] = tag == 8;
                    break;
                case 9: case 10: case 11: case 12: case 17: case 18:
                    refs[i] = new int[] {in.readUnsignedShort(), in.readUnsignedShort()};
                    break;
                case 15:
                    in.readUnsignedByte();
                    in.readUnsignedShort();
                    break;
                case 3: case 4:
                    in.readInt();
                    break;
                case 5: case 6:
                    in.readLong();
                    i++;
                    break;
                default:
                    return 0;
            }
        }
        boolean walks = false;
        boolean opens = false;
        for (int i = 1; i < count; i++) {
            String text = isString[i] ? utf8[refs[i][0]] : null;
            if (text != null) {
                for (String each : WALK_TEXTS) {
                    walks |= text.startsWith(each);
                }
            }
            String member = member(utf8, refs, i);
            if (member != null) {
                walks |= matches(member, WALKS);
                opens |= matches(member, OPENS);
            }
        }
        return (walks ? WALKS_TO_ITS_JAR : 0) | (opens ? OPENS_ZIPS : 0);
    }

    /** CLASS.NAME of a method reference, or null. */
    private static String member(String[] utf8, int[][] refs, int i) {
        int[] ref = refs[i];
        if (ref == null || ref.length != 2 || refs[ref[0]] == null || refs[ref[1]] == null
                || refs[ref[0]].length != 1 || refs[ref[1]].length != 2) {
            return null;
        }
        String owner = utf8[refs[ref[0]][0]];
        String name = utf8[refs[ref[1]][0]];
        return owner == null || name == null ? null : owner + "." + name;
    }

    private static boolean matches(String member, String[] wanted) {
        for (String each : wanted) {
            if (member.equals(each)) {
                return true;
            }
        }
        return false;
    }
}
