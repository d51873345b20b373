package vrelrt.packer.runtime;

import java.io.ByteArrayInputStream;
import java.io.DataInputStream;
import java.io.IOException;

/**
 * The target platform a module-info.class names in its ModuleTarget
 * attribute (windows-amd64, linux-amd64), which jmod writes for a module
 * with native code and jlink keeps. java.lang.module.ModuleDescriptor reads
 * past it, so the class file is read here: a module-info has no fields or
 * methods, only its constant pool and its attributes.
 */
final class ModuleTarget {
    private ModuleTarget() {
    }

    /** The platform, or null when the class names none. */
    static String of(byte[] moduleInfo) throws IOException {
        DataInputStream in = new DataInputStream(new ByteArrayInputStream(moduleInfo));
        if (in.readInt() != 0xCAFEBABE) {
            throw new IOException("not a class file");
        }
        in.readInt();
        int count = in.readUnsignedShort();
        String[] utf8 = new String[count];
        for (int i = 1; i < count; i++) {
            int tag = in.readUnsignedByte();
            switch (tag) {
                case 1:
                    utf8[i] = in.readUTF();
                    break;
                case 7: case 8: case 16: case 19: case 20:
                    in.readUnsignedShort();
                    break;
                case 15:
                    in.readUnsignedByte();
                    in.readUnsignedShort();
                    break;
                case 3: case 4: case 9: case 10: case 11: case 12: case 17: case 18:
                    in.readInt();
                    break;
                case 5: case 6:
                    in.readLong();
                    i++;
                    break;
                default:
                    throw new IOException("constant pool tag " + tag);
            }
        }
        in.readUnsignedShort();
        in.readUnsignedShort();
        in.readUnsignedShort();
        for (int skipped = 0; skipped < 3; skipped++) {
            if (in.readUnsignedShort() != 0) {
                throw new IOException("not a module-info class");
            }
        }
        int attributes = in.readUnsignedShort();
        for (int i = 0; i < attributes; i++) {
            String name = utf8[in.readUnsignedShort()];
            int length = in.readInt();
            if ("ModuleTarget".equals(name)) {
                int platform = in.readUnsignedShort();
                return platform == 0 ? null : utf8[platform];
            }
            in.skipBytes(length);
        }
        return null;
    }
}
