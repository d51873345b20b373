package vrelrt.packer.base;

import java.io.DataInputStream;
import java.io.IOException;

/**
 * A class file's constant pool as it stands in the file: each entry's tag,
 * the text of its UTF-8 entries, and the indexes its class, string, member
 * and name-and-type entries refer to. Index 0, and the slot after each long
 * or double, stay empty, as the class file format numbers them.
 */
public final class ClassFilePool {
    /** Each entry's tag, 0 where the format leaves a slot empty. */
    public final int[] tags;
    /** The text of each UTF-8 entry, null for the others. */
    public final String[] utf8;
    /** The indexes each class, string, member, name-and-type and similar entry names, null for the others. */
    public final int[][] refs;

    private ClassFilePool(int count) {
        tags = new int[count];
        utf8 = new String[count];
        refs = new int[count][];
    }

    /** A tag the class file format does not know: the bytes are not a class file this reader can follow. */
    public static final class UnknownTagException extends IOException {
        private static final long serialVersionUID = 1L;

        UnknownTagException(int tag) {
            super("constant pool tag " + tag);
        }
    }

    /** Reads the pool from in, which stands at its count, just after the magic number and the version. */
    public static ClassFilePool read(DataInputStream in) throws IOException {
        ClassFilePool pool = new ClassFilePool(in.readUnsignedShort());
        for (int i = 1; i < pool.tags.length; i++) {
            int tag = in.readUnsignedByte();
            pool.tags[i] = tag;
            switch (tag) {
                case 1:
                    pool.utf8[i] = in.readUTF();
                    break;
                case 7: case 8: case 16: case 19: case 20:
                    pool.refs[i] = new int[] {in.readUnsignedShort()};
                    break;
                case 9: case 10: case 11: case 12: case 17: case 18:
                    pool.refs[i] = new int[] {in.readUnsignedShort(), in.readUnsignedShort()};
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
                    throw new UnknownTagException(tag);
            }
        }
        return pool;
    }
}
