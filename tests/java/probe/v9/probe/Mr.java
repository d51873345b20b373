package probe;

/** The version a runtime of 9 or later loads from a multi-release jar. */
public final class Mr {
    private Mr() {
    }

    public static String version() {
        return "9";
    }
}
