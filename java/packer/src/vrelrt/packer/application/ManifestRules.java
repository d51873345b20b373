package vrelrt.packer.application;

import java.nio.file.Path;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.jar.Attributes;
import java.util.jar.Manifest;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.Warnings;

/**
 * What the runtime itself reads from the manifest of the jar it starts, and
 * what becomes of each attribute when that jar is the archive. Add-Opens,
 * Add-Exports and Enable-Native-Access are copied to the archive's own plain
 * manifest, where the runtime reads them as from the jar. Launcher-Agent-Class
 * is refused: the runtime would load that agent from the jar before the
 * loader runs, so from the archive it would run in the clear or not at all.
 * The rest is dropped with a warning by name: the splash screen (the runtime
 * reads the image from the jar before the loader runs, and the archive keeps
 * it sealed), JavaFX's own launch (the loader calls Main-Class's main), and
 * the attributes of a jar loaded as an agent, which the launcher never does.
 * Every other attribute stays in the application's own sealed manifest, for
 * its packages and for code that reads it.
 */
public final class ManifestRules {
    /** The attributes the archive's manifest carries over, in this order. */
    static final List<String> COPIED = Arrays.asList("Add-Opens", "Add-Exports", "Enable-Native-Access");
    private static final List<String> AGENT = Arrays.asList("Premain-Class", "Agent-Class", "Boot-Class-Path",
            "Can-Redefine-Classes", "Can-Retransform-Classes", "Can-Set-Native-Method-Prefix");

    public final String mainClass;
    /** Name to value, for the archive's manifest. */
    public final Map<String, String> copied = new LinkedHashMap<String, String>();

    private ManifestRules(String mainClass) {
        this.mainClass = mainClass;
    }

    static ManifestRules of(Path jar, Manifest manifest) throws PackFailure {
        Attributes main = manifest == null ? new Attributes() : manifest.getMainAttributes();
        String mainClass = main.getValue(Attributes.Name.MAIN_CLASS);
        if (mainClass == null || mainClass.trim().isEmpty()) {
            throw new PackFailure("application jar " + jar + ": has no Main-Class in its manifest");
        }
        if (main.getValue("Launcher-Agent-Class") != null) {
            throw new PackFailure("application jar " + jar + ": Launcher-Agent-Class cannot be packed: the runtime"
                    + " loads that agent from the jar it starts before the loader runs, which from the archive"
                    + " would run it in the clear");
        }
        ManifestRules rules = new ManifestRules(mainClass.trim());
        for (String name : COPIED) {
            String value = main.getValue(name);
            if (value != null) {
                rules.copied.put(name, value);
            }
        }
        String splash = main.getValue("SplashScreen-Image");
        if (splash != null) {
            Warnings.warn("application jar " + jar + ": SplashScreen-Image " + splash + " is not shown: the runtime"
                    + " reads it from the jar before the loader runs, and the archive keeps it sealed");
        }
        if (main.getValue("JavaFX-Application-Class") != null) {
            Warnings.warn("application jar " + jar + ": JavaFX-Application-Class is not honoured: the loader runs"
                    + " the main method of Main-Class " + rules.mainClass + " instead of the runtime's JavaFX launch");
        }
        StringBuilder agent = new StringBuilder();
        for (String name : AGENT) {
            if (main.getValue(name) != null) {
                agent.append(agent.length() == 0 ? "" : ", ").append(name);
            }
        }
        if (agent.length() > 0) {
            Warnings.warn("application jar " + jar + ": " + agent + " not honoured: they matter only when the jar is"
                    + " loaded as an agent, which the launcher never does");
        }
        return rules;
    }
}
