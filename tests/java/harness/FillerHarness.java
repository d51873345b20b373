// Fills the launcher template of the vrel-pack.jar on the class path for
// many archives, as the packer does, and looks at each filled image for a
// key field in the clear that the image without its filling does not hold:
// each field as its bytes and as UTF-16LE, in the masked fields and in the
// image checksum, the two places whose bytes filling chooses.
//
//   java -cp HARNESS:vrel-pack.jar vrelrt.packer.launcher.FillerHarness PASSWORD_HEX COUNT
//
// Prints "shows FIELD as ENCODING in fill N" for each one found, then
// "fills COUNT". The places are found here from the PE header and the
// record's own header, not from the packer's code.
package vrelrt.packer.launcher;

import java.nio.charset.StandardCharsets;
import java.security.MessageDigest;
import java.util.Arrays;

public final class FillerHarness {
    private static final byte[] MARKER = {(byte) 0x89, 'V', 'R', 'E', 'L', '-', 'R', 'E', 'C', 'O', 'R', 'D', '\r',
        '\n', 0x1a, '\n'};
    private static final int OFFSETS_AT = 98;
    private static final int CAPACITIES_AT = 86;
    private static final int RECORD_SIZE_AT = 18;
    private static final int ALGORITHM = 2;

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
            int[][] places = places(image);
            byte[] without = image.clone();
            for (int[] place : places) {
                Arrays.fill(without, place[0], place[1], (byte) 0);
            }
            for (int f = 0; f < fields.length; f++) {
                byte[][] encodings = {fields[f], new String(fields[f], StandardCharsets.UTF_8)
                        .getBytes(StandardCharsets.UTF_16LE)};
                String[] encodingNames = {"its bytes", "UTF-16LE"};
                for (int e = 0; e < encodings.length; e++) {
                    if (count(image, encodings[e], places) > count(without, encodings[e], places)) {
                        System.out.println("shows " + names[f] + " as " + encodingNames[e] + " in fill " + fill);
                    }
                }
            }
        }
        System.out.println("fills " + count);
    }

    /** [start, end) of the masked key fields and of the checksum. */
    private static int[][] places(byte[] image) {
        int record = SettingsRecord.indexOf(image, MARKER, 0);
        int masked = record + number(image, record + OFFSETS_AT + 2 * ALGORITHM);
        int end = record + number(image, record + RECORD_SIZE_AT);
        int pe = (image[0x3c] & 0xff) | (image[0x3d] & 0xff) << 8 | (image[0x3e] & 0xff) << 16 | image[0x3f] << 24;
        int checksum = pe + 4 + 20 + 64;
        return new int[][] {{masked, end}, {checksum, checksum + 4}};
    }

    /** Matches that overlap a place: elsewhere a filled image and its template are the same bytes. */
    private static int count(byte[] image, byte[] pattern, int[][] places) {
        int found = 0;
        for (int[] place : places) {
            for (int at = Math.max(0, place[0] - pattern.length + 1); at < place[1]
                    && at + pattern.length <= image.length; at++) {
                if (matches(image, at, pattern)) {
                    found++;
                }
            }
        }
        return found;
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

    private static int number(byte[] image, int at) {
        return (image[at] & 0xff) | (image[at + 1] & 0xff) << 8;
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
