package vrelrt.packer.launcher;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Whether an exe about to be replaced was signed: a filled launcher never
 * is, so a vendor who signed the earlier one must sign the new one again.
 */
public final class LauncherSignature {
    /** Where the PE headers lie in any exe a linker writes. */
    private static final int HEADERS = 1 << 16;

    private LauncherSignature() {
    }

    /** Whether exe is a Windows executable with a certificate table; false for anything else. */
    public static boolean signed(Path exe) {
        byte[] head = new byte[HEADERS];
        int n = 0;
        try (InputStream in = Files.newInputStream(exe)) {
            for (int read; n < head.length && (read = in.read(head, n, head.length - n)) > 0; ) {
                n += read;
            }
        } catch (IOException e) {
            return false;
        }
        return PeImage.certificateTableSize(head, n) > 0;
    }
}
