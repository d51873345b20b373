package probe;

/** The base version; the jar holds another under META-INF/versions/9. */
public final class Mr {
    private Mr() {
    }

    public static String version() {
        return "base";
    }
}
