package vrelrt.packer;

import java.io.PrintStream;
import java.util.Arrays;
import java.util.List;
import vrelrt.loader.base.Facts;
import vrelrt.loader.format.ArchiveHeader;
import vrelrt.loader.guard.BuildAdmitted;
import vrelrt.packer.base.Digests;
import vrelrt.packer.base.Output;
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
        int exitCode = execute(Arrays.asList(args), mode, System.out, System.err);
        if (exitCode != 0) {
            System.exit(exitCode);
        }
    }

    /** The command line done, its lines printed to out and err; gives the exit code, and never ends the process. */
    static int execute(List<String> args, OptionTable.Mode mode, PrintStream out, PrintStream err) {
        Output.Scope scope = Output.to(out, err);
        try {
            return perform(args.toArray(new String[0]), mode);
        } finally {
            scope.close();
        }
    }

    private static int perform(String[] args, OptionTable.Mode mode) {
        try {
            PackerOptions options = PackerOptions.parse(args, mode);
            Report.begin(options.level);
            switch (options.action) {
                case HELP:
                    Output.out().print(OptionTable.usage(mode));
                    break;
                case VERSION:
                    Output.out().println(version(mode));
                    break;
                case ARCHIVE_NAME:
                    Output.out().println(LauncherTemplate.load().record.archiveName);
                    break;
                case RUNTIME_OPTIONS:
                    for (String option : Facts.RUNTIME_IMAGE_OPTIONS) {
                        Output.out().println(option);
                    }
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
            return failure.exitCode;
        }
        return 0;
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
