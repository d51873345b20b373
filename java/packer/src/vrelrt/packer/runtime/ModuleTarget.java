package vrelrt.packer.runtime;

import java.io.ByteArrayInputStream;
import java.io.DataInputStream;
import java.io.IOException;
import vrelrt.packer.base.ClassFilePool;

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
        String[] utf8 = ClassFilePool.read(in).utf8;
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
