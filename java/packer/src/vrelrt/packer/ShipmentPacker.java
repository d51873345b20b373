package vrelrt.packer;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import vrelrt.loader.base.Facts;
import vrelrt.loader.format.ArchiveLayout;
import vrelrt.loader.key.CipherSettings;
import vrelrt.packer.application.ApplicationClassPath;
import vrelrt.packer.application.CheckedApplication;
import vrelrt.packer.archive.ArchiveCheck;
import vrelrt.packer.base.Digests;
import vrelrt.packer.base.FileFacts;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.Report;
import vrelrt.packer.base.SystemReason;
import vrelrt.packer.keys.KeyFile;
import vrelrt.packer.launcher.LauncherSignature;
import vrelrt.packer.launcher.LauncherTemplate;
import vrelrt.packer.launcher.PngIcon;
import vrelrt.packer.launcher.RecordFiller;
import vrelrt.packer.launcher.Utf16;
import vrelrt.packer.options.OptionTable;
import vrelrt.packer.options.PackerOptions;
import vrelrt.packer.runtime.RuntimeImage;
import vrelrt.packer.staging.Staging;
import vrelrt.packer.staging.WriteFailure;

/**
 * vrel-pack.jar: makes a shipment folder, the launcher exe and its archive,
 * with nothing but a Java runtime. The exe is the launcher template this
 * jar carries, its settings record filled for the archive (see
 * {@link RecordFiller}) and, when asked, its icon replaced. Every input is
 * checked before anything is written, and every file is staged and moved
 * into the folder only once all are complete.
 */
public final class ShipmentPacker {
    static final String LAUNCHER = "launcher.exe";

    private ShipmentPacker() {
    }

    public static void main(String[] args) {
        Command.run(args, OptionTable.Mode.SHIPMENT);
    }

    static void ship(PackerOptions options) throws PackFailure {
        LauncherTemplate template = LauncherTemplate.load();
        if (options.icon != null) {
            template.setIcon(PngIcon.read(options.icon));
        }
        CipherSettings settings = KeyFile.read(options.keyFile);
        byte[][] fields = null;
        Path folder = options.out.toAbsolutePath().normalize();
        try (Staging staging = new Staging(folder, "shipment folder", options.dryRun, Facts.SHIPMENT_LIST)) {
            CheckedApplication application = null;
            if (options.applicationJar != null) {
                application = CheckedApplication.of(options);
            } else if (options.archive != null) {
                ArchiveCheck.requireOpens(options.archive, options.keyFile, settings);
            }
            RuntimeImage runtime = options.runtime == null ? null
                    : RuntimeImage.check(options.runtime, applicationCode(application));
            Path jre = folder.resolve(RuntimeImage.FOLDER);
            if (runtime != null && folder.startsWith(runtime.folder.toAbsolutePath().normalize())) {
                throw new PackFailure("runtime " + options.runtime + ": holds the shipment folder " + options.out
                        + ", which cannot be copied into itself");
            }
            staging.folder(folder, "shipment folder");
            Path archive = folder.resolve(template.record.archiveName);
            byte[][] digests;
            if (application != null) {
                Packer.writeArchive(options, application, settings, archive, staging);
                FileFacts written = staging.facts(archive);
                digests = new byte[][] {written.md5, written.sha1};
            } else if (options.archive != null) {
                digests = digests(options.archive);
                if (sameFile(options.archive, archive)) {
                    staging.inPlace(archive, "archive");
                } else {
                    staging.copy(options.archive, archive, "archive");
                }
            } else {
                digests = new byte[][] {options.md5, options.sha1};
            }
            if (runtime != null && !sameFile(runtime.folder, jre)) {
                staging.copyFolder(runtime.folder, jre, "runtime");
            }
            fields = new byte[][] {ascii(settings.transformation), ascii(Integer.toString(settings.keyBits)),
                ascii(Integer.toString(settings.ivBits)), Utf16.utf8(settings.password())};
            byte[] image = RecordFiller.fill(template.image, template.record, digests[0], digests[1], fields);
            Path launcher = folder.resolve(LAUNCHER);
            try (OutputStream out = staging.create(launcher, "launcher")) {
                out.write(image);
            } catch (IOException e) {
                throw WriteFailure.writing("launcher", launcher, e);
            }
            if (LauncherSignature.signed(launcher)) {
                Report.warning(launcher + " was signed, and the launcher that " + (options.dryRun ? "would replace"
                        : "replaces") + " it is not: sign the new one before it is shipped");
            }
            Packer.finish(options, staging, OptionTable.Mode.SHIPMENT);
            if (!options.dryRun) {
                Report.result("MD5   " + hex(digests[0]));
                Report.result("SHA-1 " + hex(digests[1]));
                Report.result(options.out.resolve(LAUNCHER).toString());
            }
        } finally {
            settings.forgetPassword();
            if (fields != null) {
                for (byte[] field : fields) {
                    Arrays.fill(field, (byte) 0);
                }
            }
        }
    }

    /** What jdeps reads of the application: its jars, sealed or plain, and the folders whose code it admits. */
    private static List<Path> applicationCode(CheckedApplication application) {
        List<Path> code = new ArrayList<Path>();
        if (application == null) {
            return code;
        }
        for (ApplicationClassPath.Element element : application.classPath.elements) {
            if (element.kind == ArchiveLayout.ELEMENT_SEALED || element.kind == ArchiveLayout.ELEMENT_PLAIN_JAR
                    || element.kind == ArchiveLayout.ELEMENT_FOLDER && element.admitsCode) {
                code.add(element.file);
            }
        }
        return code;
    }

    private static byte[][] digests(Path archive) throws PackFailure {
        try {
            return Digests.ofFile(archive, "MD5", "SHA-1");
        } catch (IOException e) {
            throw new PackFailure("archive " + archive + ": cannot be read (" + SystemReason.of(e) + ")");
        }
    }

    private static boolean sameFile(Path a, Path b) {
        try {
            return Files.exists(b) && Files.isSameFile(a, b);
        } catch (IOException e) {
            return false;
        }
    }

    private static byte[] ascii(String text) {
        return text.getBytes(StandardCharsets.US_ASCII);
    }

    static String hex(byte[] bytes) {
        return Digests.hex(bytes);
    }
}
