package vrelrt.loader.base;

/** Which Java release the loader runs on. */
public final class JavaRelease {
    /** Java 8 reads class files up to version 52, and each later release one more. */
    private static final int CLASS_VERSION_OF_JAVA_8 = 52;

    private JavaRelease() {
    }

    /**
     * The runtime's feature release (8, 11, 17, ...), told by the newest
     * class file version it reads, a property the runtime sets itself;
     * ifUnknown where that property says nothing of the kind.
     */
    public static int feature(int ifUnknown) {
        String version = System.getProperty("java.class.version", "");
        int dot = version.indexOf('.');
        try {
            int major = Integer.parseInt(dot < 0 ? version : version.substring(0, dot));
            return major < CLASS_VERSION_OF_JAVA_8 ? ifUnknown : major - CLASS_VERSION_OF_JAVA_8 + 8;
        } catch (NumberFormatException e) {
            return ifUnknown;
        }
    }
}
