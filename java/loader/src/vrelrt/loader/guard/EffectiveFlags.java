package vrelrt.loader.guard;

import com.sun.management.HotSpotDiagnosticMXBean;
import com.sun.management.VMOption;
import java.lang.management.ManagementFactory;
import vrelrt.loader.base.JavaRelease;

/**
 * The runtime's flags as they are in effect, whatever spelling, variable or
 * file set them, against what {@link WatchedFlags} says each may be. Only
 * HotSpot reports them; the class stands apart because it alone names
 * jdk.management, so a runtime without that module fails here only, on
 * first use.
 */
final class EffectiveFlags {
    private EffectiveFlags() {
    }

    /** Null when every flag is as it must be, else the refusal's words: the flag's name, never its value. */
    static String refusal() {
        HotSpotDiagnosticMXBean flags = ManagementFactory.getPlatformMXBean(HotSpotDiagnosticMXBean.class);
        if (flags == null) {
            return "this Java runtime does not report its flags, so the loader cannot judge them";
        }
        // A runtime of unknown release has every flag checked that it reports.
        int release = JavaRelease.feature(Integer.MAX_VALUE);
        for (WatchedFlags.Expected expected : WatchedFlags.EXPECTED) {
            if (expected.since > release
                    || (expected.unlockedBy != null && !"true".equals(valueOf(flags, expected.unlockedBy)))) {
                continue;
            }
            String value = valueOf(flags, expected.flag);
            if (value == null) {
                if (expected.flag.equals(WatchedFlags.ATTACH_GUARD)) {
                    return "this Java runtime does not report " + WatchedFlags.ATTACH_GUARD
                            + ", so the loader cannot tell that its attach mechanism is off";
                }
                continue;
            }
            if (!expected.admits(value)) {
                return "the runtime's flag " + expected.flag + " " + expected.reason;
            }
        }
        return null;
    }

    /** The flag's value, or null where this runtime has no such flag (or keeps it locked). */
    private static String valueOf(HotSpotDiagnosticMXBean flags, String name) {
        try {
            VMOption option = flags.getVMOption(name);
            return option.getValue() == null ? "" : option.getValue();
        } catch (IllegalArgumentException absent) {
            return null;
        }
    }
}
