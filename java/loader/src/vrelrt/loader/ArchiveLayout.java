package vrelrt.loader;

/** Entry names inside an archive, shared so the packer and the loader cannot drift apart. */
public final class ArchiveLayout {
    public static final String LOADER_MAIN_CLASS = "vrelrt.loader.Boot";
    public static final String HEADER = "VREL-INF/header";
    public static final int INDEX_BLOB = 0;

    private ArchiveLayout() {
    }

    /** Blob 0 is the index; blob n holds the index's n-th entry. */
    public static String blobEntry(int blob) {
        return blob == INDEX_BLOB ? "VREL-INF/index" : "VREL-INF/data/" + blob;
    }
}
