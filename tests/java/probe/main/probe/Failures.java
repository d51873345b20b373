package probe;

/** The ways a run ends other than by returning: each must print as from the jar. */
final class Failures {
    private Failures() {
    }

    static void uncaught() {
        try {
            helper();
        } catch (IllegalStateException e) {
            throw new RuntimeException("wrapped", e);
        }
    }

    private static void helper() {
        throw new IllegalStateException("thrown by the probe");
    }

    static void missingClass() {
        System.out.println("before the missing class");
        new Gone().toString();
    }

    /** The probe's own look at its stack. */
    static void ownTrace() {
        for (StackTraceElement frame : new Throwable().getStackTrace()) {
            System.out.println("frame: " + frame);
        }
    }
}
