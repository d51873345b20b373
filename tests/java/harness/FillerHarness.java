// Fills the launcher template of the vrel-pack.jar on the class path for
// many archives, as the packer does, and looks at each filled image for a
// key field in the clear that the image without its filling does not hold:
// each field as its bytes and as UTF-16LE, in the masked fields and in the
// image checksum, the two places whose bytes filling chooses.
//
//   java -cp HARNESS:vrel-pack.jar vrelrt.packer.launcher.FillerHarness PASSWORD_HEX COUNT
//
// Prints "shows FIELD as ENCODING in fill N" for each one found, then
// "fills COUNT". The bytes filling chose are found by comparing each filled
// image, byte by byte, with itself with the masked fields and the checksum
// cleared; matches are counted where they overlap those bytes.
package vrelrt.packer.launcher;

import java.nio.charset.StandardCharsets;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

public final class FillerHarness {

    private FillerHarness() {
    }

    public static void main(String[] args) throws Exception {
        byte[] password = hex(args[0]);
        int count = Integer.parseInt(args[1]);
        LauncherTemplate template = LauncherTemplate.load();
        byte[][] fields = {ascii("AES/CBC/PKCS5Padding"), ascii("128"), ascii("128"), password};
        String[] names = {"transformation", "key size", "IV size", "password"};
        MessageDigest sha256 = MessageDigest.getInstance("SHA-256");
        for (int fill = 0; fill < count; fill++) {
            byte[] seed = sha256.digest(ascii("fill " + fill));
            byte[] image = RecordFiller.fill(template.image, template.record, Arrays.copyOf(seed, 16),
                    Arrays.copyOfRange(seed, 8, 28), copies(fields));
            // The same image with what filling chooses left clear: the masked fields, as the
            // record describes itself, and the checksum, as the PE header places it.
            byte[] unchosen = image.clone();
            Arrays.fill(unchosen, template.record.maskedStart(), template.record.maskedEnd(), (byte) 0);
            int checksum = checksumAt(image);
            Arrays.fill(unchosen, checksum, checksum + 4, (byte) 0);
            List<int[]> changed = changedRuns(unchosen, image);
            for (int f = 0; f < fields.length; f++) {
                byte[][] encodings = {fields[f], new String(fields[f], StandardCharsets.UTF_8)
                        .getBytes(StandardCharsets.UTF_16LE)};
                String[] encodingNames = {"its bytes", "UTF-16LE"};
                for (int e = 0; e < encodings.length; e++) {
                    if (addedBy(unchosen, image, encodings[e], changed)) {
                        System.out.println("shows " + names[f] + " as " + encodingNames[e] + " in fill " + fill);
                    }
                }
            }
        }
        System.out.println("fills " + count);
    }

    private static int checksumAt(byte[] image) {
        int pe = (image[0x3c] & 0xff) | (image[0x3d] & 0xff) << 8 | (image[0x3e] & 0xff) << 16 | image[0x3f] << 24;
        return pe + 4 + 20 + 64;
    }

    /** [start, end) of each run of bytes in which the filled image differs from the other, in order. */
    private static List<int[]> changedRuns(byte[] template, byte[] filled) {
        List<int[]> runs = new ArrayList<int[]>();
        for (int i = 0; i < filled.length; i++) {
            if (filled[i] != template[i]) {
                int start = i;
                while (i < filled.length && filled[i] != template[i]) {
                    i++;
                }
                runs.add(new int[] {start, i});
            }
        }
        return runs;
    }

    /**
     * Whether the filled image holds more matches of the pattern than the
     * other, counting only the matches that overlap a changed run, each
     * start once: every other match stands on bytes the two images share.
     */
    private static boolean addedBy(byte[] template, byte[] filled, byte[] pattern, List<int[]> changed) {
        int before = 0;
        int after = 0;
        int next = 0;
        for (int[] run : changed) {
            int to = Math.min(run[1], filled.length - pattern.length + 1);
            for (int at = Math.max(next, Math.max(0, run[0] - pattern.length + 1)); at < to; at++) {
                before += matches(template, at, pattern) ? 1 : 0;
                after += matches(filled, at, pattern) ? 1 : 0;
            }
            next = Math.max(next, to);
        }
        return after > before;
    }

    private static boolean matches(byte[] image, int at, byte[] pattern) {
        for (int k = 0; k < pattern.length; k++) {
            if (image[at + k] != pattern[k]) {
                return false;
            }
        }
        return true;
    }

    private static byte[][] copies(byte[][] fields) {
        byte[][] out = new byte[fields.length][];
        for (int i = 0; i < fields.length; i++) {
            out[i] = fields[i].clone();
        }
        return out;
    }

    private static byte[] ascii(String text) {
        return text.getBytes(StandardCharsets.US_ASCII);
    }

    private static byte[] hex(String text) {
        byte[] bytes = new byte[text.length() / 2];
        for (int i = 0; i < bytes.length; i++) {
            bytes[i] = (byte) Integer.parseInt(text.substring(2 * i, 2 * i + 2), 16);
        }
        return bytes;
    }
}
