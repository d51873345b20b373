package vrelrt.loader.jar;

import java.util.Collections;
import java.util.List;
import java.util.TreeSet;
import vrelrt.loader.format.ArchiveIndex;

/**
 * A multi-release jar's versions as JarFile chooses among them: the entries
 * under META-INF/versions/N count for N from 8 (JarFile's base version) up to
 * the running runtime's feature release, highest first; on Java 8, and in a
 * jar that is not multi-release, none do.
 */
public final class Versions {
    /** JarFile's base version: versions from 8 up count, on a runtime after 8. */
    public static final int BASE_VERSION = 8;
    static final String PREFIX = "META-INF/versions/";

    public final boolean multiRelease;
    /** The feature release of the runtime the jar is read in. */
    public final int runtimeFeature;
    /** The versions this runtime honours, highest first; empty unless multi-release. */
    final int[] honoured;

    private Versions(boolean multiRelease, int runtimeFeature, int[] honoured) {
        this.multiRelease = multiRelease;
        this.runtimeFeature = runtimeFeature;
        this.honoured = honoured;
    }

    static Versions of(boolean multiRelease, List<ArchiveIndex.Entry> entries, int runtimeFeature) {
        TreeSet<Integer> found = new TreeSet<Integer>(Collections.reverseOrder());
        if (multiRelease && runtimeFeature > BASE_VERSION) {
            for (ArchiveIndex.Entry entry : entries) {
                int version = versionOf(entry.name);
                if (version >= BASE_VERSION && version <= runtimeFeature) {
                    found.add(version);
                }
            }
        }
        int[] honoured = new int[found.size()];
        int i = 0;
        for (int version : found) {
            honoured[i++] = version;
        }
        return new Versions(multiRelease, runtimeFeature, honoured);
    }

    /**
     * A versioned entry's name without META-INF/versions/N/, or null for a
     * version above highest (or a name that is only the version's folder);
     * any other name as it is.
     */
    public static String baseName(String name, int highest) {
        if (!name.startsWith(PREFIX)) {
            return name;
        }
        int end = name.indexOf('/', PREFIX.length());
        if (end < 0 || end == name.length() - 1) {
            return null;
        }
        int version = versionOf(name);
        return version < 0 || version > highest ? null : name.substring(end + 1);
    }

    /** N of META-INF/versions/N/..., or -1. */
    static int versionOf(String name) {
        if (!name.startsWith(PREFIX)) {
            return -1;
        }
        int end = name.indexOf('/', PREFIX.length());
        if (end <= PREFIX.length() || end - PREFIX.length() > 9) {
            return -1;
        }
        int version = 0;
        for (int i = PREFIX.length(); i < end; i++) {
            char c = name.charAt(i);
            if (c < '0' || c > '9') {
                return -1;
            }
            version = version * 10 + (c - '0');
        }
        return version;
    }
}
