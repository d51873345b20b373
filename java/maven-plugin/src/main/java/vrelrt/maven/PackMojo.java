package vrelrt.maven;

import java.io.File;
import java.io.PrintStream;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import org.apache.maven.plugin.AbstractMojo;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugin.logging.Log;
import org.apache.maven.plugins.annotations.LifecyclePhase;
import org.apache.maven.plugins.annotations.Mojo;
import org.apache.maven.plugins.annotations.Parameter;
import vrelrt.packer.VrelPack;

/**
 * Makes the shipment folder (launcher.exe and the encrypted archive) from
 * the project's jar, as {@code java -jar vrel-pack.jar} does with the same
 * options: each parameter is one of its options, and {@code options} takes
 * any other, word by word. The packer checks them all; what it prints goes
 * to Maven's log, and a refusal fails the build with its one line.
 */
@Mojo(name = "pack", defaultPhase = LifecyclePhase.PACKAGE, threadSafe = true)
public final class PackMojo extends AbstractMojo {
    /** --key-file: keep it outside the project, as a signing key is kept. */
    @Parameter(property = "vrel.keyFile", required = true)
    private File keyFile;

    /** --out: the shipment folder. */
    @Parameter(property = "vrel.outputDirectory", defaultValue = "${project.build.directory}/shipment",
            required = true)
    private File outputDirectory;

    /** --jar: the application's main jar, with its Main-Class. */
    @Parameter(property = "vrel.jar", defaultValue = "${project.build.directory}/${project.build.finalName}.jar",
            required = true)
    private File jar;

    /** --plain, each: jars of the Class-Path kept plain beside the archive. */
    @Parameter
    private List<File> plainJars = Collections.emptyList();

    /** --admit-code, each: folders of the Class-Path whose classes are used, by path or as the Class-Path names them. */
    @Parameter
    private List<String> admittedCodeFolders = Collections.emptyList();

    /** --icon: a 256 x 256 PNG. */
    @Parameter(property = "vrel.icon")
    private File icon;

    /** --seed: hex, for a reproducible archive. */
    @Parameter(property = "vrel.seed")
    private String seed;

    /** --iterations: the key derivation's count. */
    @Parameter(property = "vrel.iterations")
    private Integer iterations;

    /** Any other options of vrel-pack.jar, one word each, after those above. */
    @Parameter
    private List<String> options = Collections.emptyList();

    @Override
    public void execute() throws MojoFailureException {
        Log log = getLog();
        LogLines results = new LogLines(log::info);
        LogLines reports = new LogLines(line -> {
            if (line.startsWith("packer: warning: ")) {
                log.warn(line);
            } else {
                log.error(line);
            }
        });
        int exitCode;
        try (PrintStream out = results.printer(); PrintStream err = reports.printer()) {
            exitCode = VrelPack.run(commandLine(), out, err);
        }
        if (exitCode != 0) {
            throw new MojoFailureException("vrel-pack refused with exit code " + exitCode + ": " + reports.last());
        }
    }

    /** The parameters as vrel-pack.jar's options, in its own words. */
    private List<String> commandLine() {
        List<String> words = new ArrayList<String>();
        words.add("--jar");
        words.add(jar.getPath());
        words.add("--key-file");
        words.add(keyFile.getPath());
        words.add("--out");
        words.add(outputDirectory.getPath());
        for (File plain : plainJars) {
            words.add("--plain");
            words.add(plain.getPath());
        }
        for (String folder : admittedCodeFolders) {
            words.add("--admit-code");
            words.add(folder);
        }
        if (icon != null) {
            words.add("--icon");
            words.add(icon.getPath());
        }
        if (seed != null) {
            words.add("--seed");
            words.add(seed);
        }
        if (iterations != null) {
            words.add("--iterations");
            words.add(iterations.toString());
        }
        words.addAll(options);
        return words;
    }
}
