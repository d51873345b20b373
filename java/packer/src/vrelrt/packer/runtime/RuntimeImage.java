package vrelrt.packer.runtime;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collection;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Set;
import vrelrt.loader.base.Facts;
import vrelrt.loader.guard.RuntimeGuard;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.SystemReason;
import vrelrt.packer.base.Warnings;

/**
 * A vendor's runtime image (--runtime), judged before anything is written,
 * so that a runtime the launcher cannot start or the loader refuses is
 * found at packing and not at a user's first start: its files and what its
 * release file and java.base say they are for must be one system (for
 * Windows, x86 or x64, both of which the 32-bit launcher starts); it must
 * hold the modules the loader needs and those jdeps finds the application
 * using; and it must carry the packer's runtime options (jlink
 * --add-options) and no option the loader's guard refuses. Each refusal is
 * one line naming the image and what it lacks.
 */
public final class RuntimeImage {
    /** The shipment's folder of the runtime the launcher starts (jre\bin\java): jre. */
    public static final String FOLDER = Facts.RUNTIME.substring(0, Facts.RUNTIME.indexOf('\\'));
    /** HotSpot maps no class-data archive without a warning at every start once this property is set. */
    private static final String SYSTEM_CLASS_LOADER = "-Djava.system.class.loader=";

    public final Path folder;
    private final String name;

    private RuntimeImage(Path folder) {
        this.folder = folder;
        this.name = "runtime " + folder;
    }

    /** The image at folder, checked; applicationCode holds the jars and admitted folders jdeps reads. */
    public static RuntimeImage check(Path folder, List<Path> applicationCode) throws PackFailure {
        RuntimeImage image = new RuntimeImage(folder);
        if (!Files.isDirectory(folder)) {
            throw image.refused(Files.exists(folder) ? "is a file; --runtime names a runtime image's folder"
                    : "does not exist");
        }
        ReleaseFile release = image.release();
        TargetSystem system = image.programSystem();
        ImageModules modules = image.modules();
        image.requireOneSystem(system, release, modules);
        image.requireListedModules(release, modules);
        image.requireModules(modules, null);
        image.requireOptions(modules);
        // The application's modules last, since jdeps takes seconds; read for
        // the image's release, or for 9, the first with modules, where its
        // release file gives none.
        int feature = release.featureRelease();
        image.requireModules(modules, applicationCode.isEmpty() ? null
                : ApplicationModules.of(applicationCode, feature > 0 ? feature : 9));
        image.warnOf(system, modules);
        return image;
    }

    private ReleaseFile release() throws PackFailure {
        Path file = folder.resolve("release");
        if (!Files.isRegularFile(file)) {
            throw refused("holds no release file, which every Java runtime image has");
        }
        try {
            return ReleaseFile.read(file);
        } catch (IOException e) {
            throw refused("its release file cannot be read (" + SystemReason.of(e) + ")");
        }
    }

    /** The system bin/java.exe or bin/java is a program of, with the virtual machine beside it. */
    private TargetSystem programSystem() throws PackFailure {
        String program = Files.exists(folder.resolve("bin/java.exe")) ? "bin/java.exe" : "bin/java";
        if (!Files.isRegularFile(folder.resolve(program))) {
            throw refused("holds neither bin/java.exe nor bin/java, the program the launcher starts");
        }
        TargetSystem system;
        try (InputStream in = Files.newInputStream(folder.resolve(program))) {
            system = TargetSystem.fromProgram(head(in, 4096));
        } catch (IOException e) {
            throw refused(program + " cannot be read (" + SystemReason.of(e) + ")");
        }
        if (system == null || system.isWindows() != program.endsWith(".exe")) {
            throw refused(program + " is no " + (program.endsWith(".exe") ? "Windows " : "") + "program");
        }
        String machine = system.isWindows() ? "bin/%s/jvm.dll"
                : system.os.equals("macOS") ? "lib/%s/libjvm.dylib" : "lib/%s/libjvm.so";
        if (!Files.isRegularFile(folder.resolve(String.format(machine, "server")))
                && !Files.isRegularFile(folder.resolve(String.format(machine, "client")))) {
            throw refused("holds no " + String.format(machine, "server") + ", the virtual machine " + program
                    + " loads");
        }
        return system;
    }

    private ImageModules modules() throws PackFailure {
        if (!Files.isRegularFile(folder.resolve("lib/modules"))) {
            throw refused("holds no lib/modules: only a runtime of Java 9 or later, linked by jlink, can carry"
                    + " the runtime options (jlink --add-options)");
        }
        Path jrtFs = folder.resolve("lib/jrt-fs.jar");
        if (!Files.isRegularFile(jrtFs)) {
            throw refused("holds no lib/jrt-fs.jar, which every image jlink makes holds and through which its"
                    + " modules are read");
        }
        try {
            return ImageModules.read(folder, jrtFs);
        } catch (IOException | RuntimeException | LinkageError e) {
            throw refused("its modules cannot be read through its lib/jrt-fs.jar ("
                    + (e instanceof IOException ? SystemReason.of((IOException) e) : e.toString()) + ")");
        }
    }

    /** What the release file and java.base say the image is for must be what its program is for. */
    private void requireOneSystem(TargetSystem program, ReleaseFile release, ImageModules modules)
            throws PackFailure {
        TargetSystem released = TargetSystem.fromRelease(release.get("OS_NAME"), release.get("OS_ARCH"));
        TargetSystem linked = TargetSystem.fromPlatform(modules.javaBaseTarget);
        if (released == null && linked == null) {
            throw refused("names no system: its release file has no OS_NAME and its java.base no target platform");
        }
        String files = (program.isWindows() ? "bin/java.exe" : "bin/java") + " is a program for " + program;
        if (released != null && !released.agrees(program)) {
            throw refused("its release file says " + released + ", but " + files);
        }
        if (linked != null && !linked.agrees(program)) {
            throw refused("its java.base is linked for " + modules.javaBaseTarget + ", but " + files);
        }
        if (program.isWindows() && !TargetSystem.X86.equals(program.arch) && !TargetSystem.X64.equals(program.arch)) {
            throw refused("is for " + program + ": the launcher, a 32-bit x86 program, starts an x86 or x64 runtime"
                    + " only");
        }
    }

    /** The release file's MODULES must be what lib/modules holds: a release file from another image misleads. */
    private void requireListedModules(ReleaseFile release, ImageModules modules) throws PackFailure {
        Set<String> listed = new LinkedHashSet<String>(release.modules());
        if (listed.isEmpty()) {
            throw refused("its release file lists no MODULES");
        }
        Set<String> unheld = new LinkedHashSet<String>(listed);
        unheld.removeAll(modules.names);
        Set<String> unlisted = new LinkedHashSet<String>(modules.names);
        unlisted.removeAll(listed);
        if (!unheld.isEmpty() || !unlisted.isEmpty()) {
            throw refused("its release file's MODULES are not the modules lib/modules holds ("
                    + (unheld.isEmpty() ? "" : "listed, not held: " + String.join(", ", unheld))
                    + (unheld.isEmpty() || unlisted.isEmpty() ? "" : "; ")
                    + (unlisted.isEmpty() ? "" : "held, not listed: " + String.join(", ", unlisted)) + ")");
        }
    }

    private void requireModules(ImageModules modules, List<String> applicationModules) throws PackFailure {
        List<String> loaderLacks = lacking(Facts.RUNTIME_MODULES, modules.names);
        List<String> applicationLacks = applicationModules == null ? new ArrayList<String>()
                : lacking(applicationModules, modules.names);
        applicationLacks.removeAll(loaderLacks);
        if (loaderLacks.isEmpty() && applicationLacks.isEmpty()) {
            return;
        }
        StringBuilder lacks = new StringBuilder("lacks ");
        if (!loaderLacks.isEmpty()) {
            lacks.append(String.join(", ", loaderLacks)).append(" (the loader reads the runtime's start options and"
                    + " flags through java.management and jdk.management)");
        }
        if (!applicationLacks.isEmpty()) {
            lacks.append(loaderLacks.isEmpty() ? "" : " and ").append(String.join(", ", applicationLacks))
                    .append(" (the application's jars use ").append(applicationLacks.size() == 1 ? "it" : "them")
                    .append(", as jdeps finds)");
        }
        throw refused(lacks.append(": link it with --add-modules naming ")
                .append(loaderLacks.size() + applicationLacks.size() == 1 ? "it" : "them").toString());
    }

    private void requireOptions(ImageModules modules) throws PackFailure {
        List<String> carried = modules.options == null ? new ArrayList<String>() : RuntimeGuard.split(modules.options);
        List<String> lacking = lacking(Facts.RUNTIME_IMAGE_OPTIONS, carried);
        if (!lacking.isEmpty()) {
            throw refused("lacks the runtime options " + String.join(" ", lacking) + ", which it must carry as its"
                    + " own: link it with --add-options \"$(java -jar vrel-pack.jar --runtime-options)\"");
        }
        for (String option : carried) {
            String refusal = RuntimeGuard.imageOptionRefusal(option);
            if (refusal != null) {
                throw refused("its own options (jlink --add-options) set " + refusal
                        + ", so the loader would refuse it at every start");
            }
        }
    }

    private void warnOf(TargetSystem system, ImageModules modules) {
        if (!system.isWindows()) {
            Warnings.warn(name + " is for " + system + ", not Windows: the launcher cannot start it on a user's"
                    + " machine (it serves for trying the shipment here)");
        }
        boolean namesLoader = modules.options != null && modules.options.contains(SYSTEM_CLASS_LOADER);
        for (String archive : new String[] {"bin/server", "bin/client", "lib/server", "lib/client"}) {
            if (namesLoader && Files.exists(folder.resolve(archive).resolve("classes.jsa"))) {
                Warnings.warn(name + " holds a class-data archive (" + archive + "/classes.jsa), which its own"
                        + " options make it refuse with a warning at every start: link it without"
                        + " --generate-cds-archive");
                return;
            }
        }
    }

    /** The first bytes of a program, where its format and machine are: at most size of them. */
    private static byte[] head(InputStream in, int size) throws IOException {
        byte[] head = new byte[size];
        int length = 0;
        for (int n; length < size && (n = in.read(head, length, size - length)) > 0; ) {
            length += n;
        }
        return Arrays.copyOf(head, length);
    }

    private static List<String> lacking(List<String> wanted, Collection<String> held) {
        List<String> lacking = new ArrayList<String>();
        for (String one : wanted) {
            if (!held.contains(one) && !lacking.contains(one)) {
                lacking.add(one);
            }
        }
        return lacking;
    }

    private PackFailure refused(String why) {
        return new PackFailure(name + ": " + why);
    }
}
