package vrelrt.packer.base;

import java.util.List;

/**
 * What the packer packs differently from how the runtime would run the jar,
 * said by name on standard error, one line each; packing goes on.
 */
public final class Warnings {
    private Warnings() {
    }

    public static void warn(String what) {
        Report.warning(what);
    }

    /** The first three class names, and how many more, for a line that stays readable. */
    public static String classNames(List<String> classes) {
        int shown = Math.min(3, classes.size());
        return String.join(", ", classes.subList(0, shown))
                + (classes.size() > shown ? " and " + (classes.size() - shown) + " more" : "");
    }
}
