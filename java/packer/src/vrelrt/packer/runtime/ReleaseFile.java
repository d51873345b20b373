package vrelrt.packer.runtime;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * A runtime image's release file: KEY="value" lines, as the JDK's build and
 * jlink write them. jlink writes JAVA_VERSION and MODULES alone; a JDK or
 * JRE as its build made it names its system too (OS_NAME, OS_ARCH).
 */
final class ReleaseFile {
    private final Map<String, String> values;

    private ReleaseFile(Map<String, String> values) {
        this.values = values;
    }

    static ReleaseFile read(Path file) throws IOException {
        Map<String, String> values = new LinkedHashMap<String, String>();
        for (String line : new String(Files.readAllBytes(file), StandardCharsets.UTF_8).split("\r?\n")) {
            int equals = line.indexOf('=');
            if (equals <= 0) {
                continue;
            }
            String value = line.substring(equals + 1).trim();
            if (value.length() >= 2 && value.startsWith("\"") && value.endsWith("\"")) {
                value = value.substring(1, value.length() - 1);
            }
            values.put(line.substring(0, equals).trim(), value);
        }
        return new ReleaseFile(values);
    }

    /** The value of key, or null when the file does not set it. */
    String get(String key) {
        return values.get(key);
    }

    /** MODULES, split at its blanks; empty when the file does not list them. */
    List<String> modules() {
        String listed = get("MODULES");
        return listed == null || listed.trim().isEmpty() ? Collections.<String>emptyList()
                : Arrays.asList(listed.trim().split("\\s+"));
    }

    /**
     * The feature release of JAVA_VERSION (17 for 17.0.15, 8 for 1.8.0_402),
     * or 0 when the file gives none that reads as one.
     */
    int featureRelease() {
        String version = get("JAVA_VERSION");
        if (version == null) {
            return 0;
        }
        String feature = version.startsWith("1.") ? version.substring(2) : version;
        int end = 0;
        while (end < feature.length() && Character.isDigit(feature.charAt(end))) {
            end++;
        }
        return end == 0 || end > 4 ? 0 : Integer.parseInt(feature.substring(0, end));
    }
}
