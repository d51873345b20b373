// Runs an archive's loader inside this runtime, as java -jar would run it
// (the key block comes on this process's standard input), so that a test can
// look at the runtime around it:
//
//   LoaderHarness ARCHIVE dump HEAP_FILE MARKER_HEX [ARG...]
//       runs the application, then writes this runtime's whole heap, garbage
//       included, to HEAP_FILE; MARKER_HEX is dropped as a byte array first,
//       so the test can tell that dropped arrays reach the dump
//   LoaderHarness ARCHIVE flag NAME [ARG...]
//       sets the manageable flag NAME to true first, past every start option
//   LoaderHarness ARCHIVE wide [ARG...]
//       leaves the class path as this runtime has it: the harness's, not the archive
//   LoaderHarness ARCHIVE factory [ARG...]
//       sets a URL stream handler factory first, as only code run before the
//       loader could, so that the runtime's own code fails under the loader's start
import com.sun.management.HotSpotDiagnosticMXBean;
import java.io.File;
import java.lang.management.ManagementFactory;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.Arrays;

public final class LoaderHarness {
    private static Object dropped;

    public static void main(String[] args) throws Throwable {
        File archive = new File(args[0]).getAbsoluteFile();
        String mode = args[1];
        int appArgs = 2;
        HotSpotDiagnosticMXBean diagnostics = ManagementFactory.getPlatformMXBean(HotSpotDiagnosticMXBean.class);
        if (mode.equals("flag")) {
            diagnostics.setVMOption(args[2], "true");
            appArgs = 3;
        } else if (mode.equals("factory")) {
            URL.setURLStreamHandlerFactory(protocol -> null);
        } else if (mode.equals("dump")) {
            dropped = hex(args[3]);
            dropped = null;
            appArgs = 4;
        }
        if (!mode.equals("wide")) {
            System.setProperty("java.class.path", archive.getPath());
        }
        ClassLoader platform = ClassLoader.getSystemClassLoader().getParent();
        URLClassLoader loader = new URLClassLoader(new URL[] {archive.toURI().toURL()}, platform);
        Method boot = loader.loadClass("vrelrt.loader.Boot").getMethod("main", String[].class);
        boot.invoke(null, (Object) Arrays.copyOfRange(args, appArgs, args.length));
        if (mode.equals("dump")) {
            diagnostics.dumpHeap(args[2], false);
        }
    }

    private static byte[] hex(String text) {
        byte[] bytes = new byte[text.length() / 2];
        for (int i = 0; i < bytes.length; i++) {
            bytes[i] = (byte) Integer.parseInt(text.substring(2 * i, 2 * i + 2), 16);
        }
        return bytes;
    }
}
