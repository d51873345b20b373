package vrelrt.packer;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.Arrays;
import vrelrt.loader.CipherSettings;

/**
 * vrel-pack.jar: makes a shipment folder, the launcher exe and its archive,
 * with nothing but a Java runtime. The exe is the launcher template this
 * jar carries, its settings record filled for the archive (see
 * {@link RecordFiller}) and, when asked, its icon replaced.
 */
public final class ShipmentPacker {
    static final String LAUNCHER = "launcher.exe";

    private ShipmentPacker() {
    }

    public static void main(String[] args) {
        try {
            if (args.length == 1 && args[0].equals("--archive-name")) {
                System.out.println(LauncherTemplate.load().record.archiveName);
                return;
            }
            ship(PackerOptions.parse(args, PackerOptions.Output.SHIPMENT));
        } catch (PackFailure failure) {
            System.err.println("packer: " + failure.getMessage());
            System.exit(failure.exitCode);
        }
    }

    static void ship(PackerOptions options) throws PackFailure {
        LauncherTemplate template = LauncherTemplate.load();
        if (options.icon != null) {
            template.setIcon(PngIcon.read(options.icon));
        }
        CipherSettings settings = KeyFile.read(options.keyFile);
        Path folder = folder(options.out);
        Path archive = folder.resolve(template.record.archiveName);
        Path launcher = folder.resolve(LAUNCHER);
        // Both are made beside their final names and moved there only once
        // both are complete, so a failure leaves the folder as it was.
        Path stagedArchive = folder.resolve(template.record.archiveName + ".staged");
        Path stagedLauncher = folder.resolve(LAUNCHER + ".staged");
        byte[][] fields = null;
        try {
            byte[][] digests;
            boolean newArchive = true;
            if (options.applicationJar != null) {
                Packer.writeArchive(options, settings, stagedArchive);
                digests = digests(stagedArchive);
            } else if (options.archive != null) {
                digests = digests(options.archive);
                newArchive = !sameFile(options.archive, archive);
                if (newArchive) {
                    copy(options.archive, stagedArchive);
                }
            } else {
                digests = new byte[][] {options.md5, options.sha1};
                newArchive = false;
            }
            fields = new byte[][] {ascii(settings.transformation), ascii(Integer.toString(settings.keyBits)),
                ascii(Integer.toString(settings.ivBits)), Utf16.utf8(settings.password())};
            byte[] image = RecordFiller.fill(template.image, template.record, digests[0], digests[1], fields);
            write(stagedLauncher, image);
            if (newArchive) {
                move(stagedArchive, archive);
            }
            move(stagedLauncher, launcher);
            System.out.println("MD5   " + hex(digests[0]));
            System.out.println("SHA-1 " + hex(digests[1]));
            System.out.println(launcher);
        } finally {
            settings.forgetPassword();
            if (fields != null) {
                for (byte[] field : fields) {
                    Arrays.fill(field, (byte) 0);
                }
            }
            deleteQuietly(stagedArchive);
            deleteQuietly(stagedLauncher);
        }
    }

    private static Path folder(Path out) throws PackFailure {
        try {
            Files.createDirectories(out);
            return out;
        } catch (IOException e) {
            throw new PackFailure("shipment folder " + out + ": cannot be made (" + e.getMessage() + ")");
        }
    }

    private static byte[][] digests(Path archive) throws PackFailure {
        try (InputStream in = Files.newInputStream(archive)) {
            MessageDigest md5 = MessageDigest.getInstance("MD5");
            MessageDigest sha1 = MessageDigest.getInstance("SHA-1");
            byte[] chunk = new byte[1 << 17];
            for (int n; (n = in.read(chunk)) != -1; ) {
                md5.update(chunk, 0, n);
                sha1.update(chunk, 0, n);
            }
            return new byte[][] {md5.digest(), sha1.digest()};
        } catch (IOException e) {
            throw new PackFailure("archive " + archive + ": cannot be read");
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException("every Java runtime has MD5 and SHA-1", e);
        }
    }

    private static boolean sameFile(Path a, Path b) {
        try {
            return Files.exists(b) && Files.isSameFile(a, b);
        } catch (IOException e) {
            return false;
        }
    }

    private static void copy(Path from, Path to) throws PackFailure {
        try {
            Files.copy(from, to, StandardCopyOption.REPLACE_EXISTING);
        } catch (IOException e) {
            throw new PackFailure("archive " + to + ": cannot be written (" + e.getMessage() + ")");
        }
    }

    private static void write(Path file, byte[] bytes) throws PackFailure {
        try {
            Files.write(file, bytes);
        } catch (IOException e) {
            throw new PackFailure("launcher " + file + ": cannot be written (" + e.getMessage() + ")");
        }
    }

    private static void move(Path from, Path to) throws PackFailure {
        try {
            Files.move(from, to, StandardCopyOption.REPLACE_EXISTING);
        } catch (IOException e) {
            throw new PackFailure(to + ": cannot be written (" + e.getMessage() + ")");
        }
    }

    private static void deleteQuietly(Path file) {
        try {
            Files.deleteIfExists(file);
        } catch (IOException ignored) {
            // The failure being reported matters more than the leftover.
        }
    }

    private static byte[] ascii(String text) {
        return text.getBytes(StandardCharsets.US_ASCII);
    }

    static String hex(byte[] bytes) {
        StringBuilder text = new StringBuilder();
        for (byte b : bytes) {
            text.append(Character.forDigit((b >>> 4) & 15, 16)).append(Character.forDigit(b & 15, 16));
        }
        return text.toString();
    }
}
