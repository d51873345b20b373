package vrelrt.packer.scan;

import java.io.IOException;

/**
 * The packer's look at the classes of each jar it seals: each class's
 * constant pool read once and shown to every check, and each check's
 * warning for a jar said once that jar is done.
 */
public final class CodeScan {
    private final OwnJarCheck ownJar = new OwnJarCheck();
    private final StreamFontCheck streamFonts = new StreamFontCheck();

    public void scan(String entryName, byte[] data) {
        if (!entryName.endsWith(".class") || data == null) {
            return;
        }
        ConstantPool pool;
        try {
            pool = ConstantPool.read(data);
        } catch (IOException | RuntimeException notAClassFile) {
            // A resource that merely ends in .class is not code.
            return;
        }
        if (pool == null) {
            return;
        }
        String className = entryName.substring(0, entryName.length() - ".class".length()).replace('/', '.');
        ownJar.look(className, pool);
        streamFonts.look(className, pool);
    }

    /** The warnings for the jar just scanned; then ready for the next jar. */
    public void report(String jar) {
        ownJar.report(jar);
        streamFonts.report(jar);
    }
}
