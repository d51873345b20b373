// A Java agent that writes every class the runtime hands it into the
// directory named by its argument: what the loader must never let run.
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.lang.instrument.ClassFileTransformer;
import java.lang.instrument.Instrumentation;
import java.security.ProtectionDomain;

public final class DumpAgent implements ClassFileTransformer {
    private final File directory;

    private DumpAgent(File directory) {
        this.directory = directory;
    }

    public static void premain(String directory, Instrumentation instrumentation) {
        instrumentation.addTransformer(new DumpAgent(new File(directory)));
    }

    @Override
    public byte[] transform(ClassLoader loader, String name, Class<?> redefined, ProtectionDomain domain,
            byte[] bytes) {
        if (name != null) {
            try (FileOutputStream out = new FileOutputStream(new File(directory, name.replace('/', '.') + ".class"))) {
                out.write(bytes);
            } catch (IOException e) {
                throw new IllegalStateException(e);
            }
        }
        return null;
    }
}
