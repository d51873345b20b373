package vrelrt.packer;

/**
 * What the packer packs differently from how the runtime would run the jar,
 * said by name on standard error, one line each; packing goes on.
 */
final class Warnings {
    private Warnings() {
    }

    static void warn(String what) {
        Report.line("warning: " + what);
    }
}
