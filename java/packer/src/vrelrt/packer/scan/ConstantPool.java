package vrelrt.packer.scan;

import java.io.ByteArrayInputStream;
import java.io.DataInputStream;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;
import vrelrt.packer.base.ClassFilePool;

/**
 * What a class file's constant pool names: the members its code refers to,
 * each as OWNER.NAME followed by its descriptor
 * (java/awt/Font.createFont(ILjava/io/InputStream;)Ljava/awt/Font;), and its
 * string constants. Read from the pool alone, without the code: a reference
 * there is what the class may call, not what it does call.
 */
final class ConstantPool {
    private static final int CLASS = 7;
    private static final int STRING = 8;
    private static final int FIELD = 9;
    private static final int METHOD = 10;
    private static final int INTERFACE_METHOD = 11;
    private static final int NAME_AND_TYPE = 12;

    private final List<String> members = new ArrayList<String>();
    private final List<String> strings = new ArrayList<String>();

    private ConstantPool() {
    }

    /** The pool of a class file, or null for bytes that are not one. */
    static ConstantPool read(byte[] data) throws IOException {
        DataInputStream in = new DataInputStream(new ByteArrayInputStream(data));
        if (in.readInt() != 0xCAFEBABE) {
            return null;
        }
        in.readInt();
        ClassFilePool file;
        try {
            file = ClassFilePool.read(in);
        } catch (ClassFilePool.UnknownTagException notOne) {
            return null;
        }
        ConstantPool pool = new ConstantPool();
        int[] tags = file.tags;
        String[] utf8 = file.utf8;
        int[][] refs = file.refs;
        for (int i = 1; i < tags.length; i++) {
            if (tags[i] == STRING && utf8[refs[i][0]] != null) {
                pool.strings.add(utf8[refs[i][0]]);
            }
            String member = member(tags, utf8, refs, i);
            if (member != null) {
                pool.members.add(member);
            }
        }
        return pool;
    }

    /** Whether a member reference starts with one of the prefixes (OWNER.NAME, perhaps with a descriptor's start). */
    boolean refersTo(String... prefixes) {
        return anyStartsWith(members, prefixes);
    }

    /** Whether a string constant starts with one of the prefixes. */
    boolean holdsString(String... prefixes) {
        return anyStartsWith(strings, prefixes);
    }

    private static boolean anyStartsWith(List<String> texts, String[] prefixes) {
        for (String text : texts) {
            for (String prefix : prefixes) {
                if (text.startsWith(prefix)) {
                    return true;
                }
            }
        }
        return false;
    }

    /** OWNER.NAME and descriptor of a field, method or interface method reference, or null. */
    private static String member(int[] tags, String[] utf8, int[][] refs, int i) {
        if (tags[i] != FIELD && tags[i] != METHOD && tags[i] != INTERFACE_METHOD) {
            return null;
        }
        int owner = refs[i][0];
        int nameAndType = refs[i][1];
        if (!in(tags, owner, CLASS) || !in(tags, nameAndType, NAME_AND_TYPE)) {
            return null;
        }
        String ownerName = utf8[refs[owner][0]];
        String name = utf8[refs[nameAndType][0]];
        String descriptor = utf8[refs[nameAndType][1]];
        return ownerName == null || name == null || descriptor == null ? null : ownerName + "." + name + descriptor;
    }

    private static boolean in(int[] tags, int index, int tag) {
        return index > 0 && index < tags.length && tags[index] == tag;
    }
}
