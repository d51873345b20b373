package probe;

/**
 * The probe's superclass, which the runtime initialises before the probe
 * itself when it starts it: PROBE_SUPER_CLINIT makes its static initialiser
 * fail, so the launch fails in a class other than the main class.
 */
abstract class ProbeSuperclass {
    static {
        if (System.getenv("PROBE_SUPER_CLINIT") != null) {
            throw new IllegalStateException("the superclass's static initialiser fails");
        }
    }
}
