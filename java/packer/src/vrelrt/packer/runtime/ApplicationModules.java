package vrelrt.packer.runtime;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.TimeUnit;
import vrelrt.packer.base.Warnings;

/**
 * The runtime's modules an application's jars use, as the packer's own
 * JDK's jdeps finds them: --print-module-deps, reading a multi-release jar
 * for the release of the image it will run on, and past a library's
 * optional dependencies that are not on the class path. A packer on a bare
 * runtime has no jdeps, and a jdeps can fail on jars it does not
 * understand: either is said in one warning and the check is left out,
 * since the packer needs nothing but a Java runtime.
 */
final class ApplicationModules {
    private static final long TIMEOUT_SECONDS = 600;

    private ApplicationModules() {
    }

    /** The modules, or null when jdeps is not at hand or could not say (warned). */
    static List<String> of(List<Path> jars, int release) {
        Path jdeps = jdeps();
        if (jdeps == null) {
            Warnings.warn("no jdeps beside this Java runtime (" + System.getProperty("java.home")
                    + "): the runtime's modules are not checked against what the application's jars use;"
                    + " run the packer with a JDK's java to have them checked");
            return null;
        }
        List<String> command = new ArrayList<String>(Arrays.asList(jdeps.toString(), "--print-module-deps",
                "--ignore-missing-deps", "--multi-release", Integer.toString(release)));
        for (Path jar : jars) {
            command.add(jar.toString());
        }
        Path output = null;
        try {
            // Into a file, so that a jdeps that hangs cannot hold the packer past the time-out.
            output = Files.createTempFile("vrel-jdeps-", ".txt");
            Process process = new ProcessBuilder(command).redirectErrorStream(true).redirectOutput(output.toFile())
                    .redirectInput(ProcessBuilder.Redirect.from(new File(nullDevice()))).start();
            if (!process.waitFor(TIMEOUT_SECONDS, TimeUnit.SECONDS)) {
                process.destroyForcibly();
                return failed(jdeps, "it did not finish in " + TIMEOUT_SECONDS + " s");
            }
            String[] lines = new String(Files.readAllBytes(output), StandardCharsets.UTF_8).trim().split("\r?\n");
            String last = lines[lines.length - 1].trim();
            if (process.exitValue() != 0 || !last.matches("[A-Za-z][\\w.]*(,[A-Za-z][\\w.]*)*")) {
                return failed(jdeps, "exit code " + process.exitValue() + ": " + lines[0].trim());
            }
            return Collections.unmodifiableList(Arrays.asList(last.split(",")));
        } catch (IOException e) {
            return failed(jdeps, e.getMessage());
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return failed(jdeps, "interrupted");
        } finally {
            deleteQuietly(output);
        }
    }

    /** jdeps of the JDK the packer runs on: in java.home's bin, or beside a Java 8 JDK's jre folder. */
    private static Path jdeps() {
        String name = File.separatorChar == '\\' ? "jdeps.exe" : "jdeps";
        Path home = Paths.get(System.getProperty("java.home"));
        for (Path bin : new Path[] {home.resolve("bin"), home.resolveSibling("bin")}) {
            Path tool = bin.resolve(name);
            if (Files.isRegularFile(tool) && Files.isExecutable(tool)) {
                return tool;
            }
        }
        return null;
    }

    private static List<String> failed(Path jdeps, String why) {
        Warnings.warn(jdeps + " could not list the modules the application's jars use (" + why
                + "): the runtime's modules are not checked against them");
        return null;
    }

    private static String nullDevice() {
        return File.separatorChar == '\\' ? "NUL" : "/dev/null";
    }

    private static void deleteQuietly(Path file) {
        if (file == null) {
            return;
        }
        try {
            Files.deleteIfExists(file);
        } catch (IOException ignored) {
            // A leftover list of module names in the temporary folder harms no one.
        }
    }
}
