package vrelrt.packer;

import java.io.ByteArrayInputStream;
import java.io.DataInputStream;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;

/**
 * Finds classes that may open their own jar file as a zip, which from the
 * archive holds only sealed entries: a class whose constant pool both walks
 * to a jar file (its code source's location, or a jar: URL it takes apart)
 * and opens zip files (ZipFile, JarFile, a zip file system, a zip stream).
 * A look at the constant pool only: it can miss such code, or name code
 * that opens other zips, so it warns and never refuses.
 */
final class OwnJarScan {
    private static final String[] WALKS = {"java/security/ProtectionDomain.getCodeSource",
        "java/security/CodeSource.getLocation"};
    private static final String[] OPENS = {"java/util/zip/ZipFile.<init>", "java/util/jar/JarFile.<init>",
        "java/nio/file/FileSystems.newFileSystem", "java/util/zip/ZipInputStream.<init>",
        "java/util/jar/JarInputStream.<init>"};

    private final List<String> suspects = new ArrayList<String>();

    void scan(String entryName, byte[] data) {
        if (!entryName.endsWith(".class") || data == null) {
            return;
        }
        try {
            if (walksAndOpens(data)) {
                suspects.add(entryName.substring(0, entryName.length() - ".class".length()).replace('/', '.'));
            }
        } catch (IOException | RuntimeException notAClassFile) {
            // A resource that merely ends in .class is not code.
        }
    }

    void report(String jar) {
        if (suspects.isEmpty()) {
            return;
        }
        int shown = Math.min(3, suspects.size());
        String names = String.join(", ", suspects.subList(0, shown))
                + (suspects.size() > shown ? " and " + (suspects.size() - shown) + " more" : "");
        Warnings.warn(jar + ": " + names + " may open " + (suspects.size() == 1 ? "its" : "their")
                + " own jar file as a zip, which from the archive holds only sealed entries;"
                + " ship the files such code reads beside the archive");
        suspects.clear();
    }

    private static boolean walksAndOpens(byte[] data) throws IOException {
        DataInputStream in = new DataInputStream(new ByteArrayInputStream(data));
        if (in.readInt() != 0xCAFEBABE) {
            return false;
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
                    return false;
            }
        }
        boolean walks = false;
        boolean opens = false;
        for (int i = 1; i < count; i++) {
            if (isString[i] && utf8[refs[i][0]] != null && utf8[refs[i][0]].startsWith("jar:")) {
                walks = true;
            }
            String member = member(utf8, refs, i);
            if (member != null) {
                walks |= matches(member, WALKS);
                opens |= matches(member, OPENS);
            }
        }
        return walks && opens;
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
