package vrelrt.packer;

import vrelrt.loader.format.ArchiveHeader;
import vrelrt.loader.guard.BuildAdmitted;
import vrelrt.packer.base.Digests;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.PackerBuild;
import vrelrt.packer.base.Report;
import vrelrt.packer.keys.NewKeyFile;
import vrelrt.packer.launcher.LauncherTemplate;
import vrelrt.packer.launcher.SettingsRecord;
import vrelrt.packer.options.OptionTable;
import vrelrt.packer.options.PackerOptions;


/**
 * What a packer's command line asks for, done, and its failure said in one
 * line with its exit code: 2 for a command line the option table refuses,
 * 1 for an input or output that cannot be used.
 */
final class Command {
    private Command() {
    }

    static void run(String[] args, OptionTable.Mode mode) {
        try {
            PackerOptions options = PackerOptions.parse(args, mode);
            Report.begin(options.level);
            switch (options.action) {
                case HELP:
                    System.out.print(OptionTable.usage(mode));
                    break;
                case VERSION:
                    System.out.println(version(mode));
                    break;
                case ARCHIVE_NAME:
                    System.out.println(LauncherTemplate.load().record.archiveName);
                    break;
                case NEW_KEY_FILE:
                    NewKeyFile.write(options.newKeyFile);
                    break;
                default:
                    if (mode == OptionTable.Mode.ARCHIVE) {
                        Packer.pack(options);
                    } else {
                        ShipmentPacker.ship(options);
                    }
            }
        } catch (PackFailure failure) {
            Report.line(failure.getMessage());
            System.exit(failure.exitCode);
        }
    }

    /** The version, the formats it writes, its build, and for vrel-pack.jar which launcher template it carries. */
    private static String version(OptionTable.Mode mode) throws PackFailure {
        String text = mode.jar + " " + PackerBuild.VERSION + ": archive format " + ArchiveHeader.VERSION
                + ", runs on Java 8 or later; " + PackerBuild.describe();
        if (!BuildAdmitted.OPTIONS.isEmpty()) {
            text += "; a benchmark's build, its loader admitting " + BuildAdmitted.OPTIONS;
        }
        if (mode == OptionTable.Mode.ARCHIVE) {
            return text;
        }
        LauncherTemplate template = LauncherTemplate.load();
        return text + "; launcher template " + ShipmentPacker.hex(Digests.named("SHA-256").digest(template.image)).substring(0, 16)
                + ", settings record layout " + SettingsRecord.VERSION;
    }
}
