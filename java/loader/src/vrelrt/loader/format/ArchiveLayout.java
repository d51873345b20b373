package vrelrt.loader.format;

/** Entry names inside an archive, shared so the packer and the loader cannot drift apart. */
public final class ArchiveLayout {
    public static final String LOADER_MAIN_CLASS = "vrelrt.loader.Boot";
    public static final String HEADER = "VREL-INF/header";
    public static final int INDEX_BLOB = 0;
    /**
     * The largest plaintext of one application entry. While the loader opens
     * an entry it holds up to about three copies of it (decrypted, inflating
     * and the exact result), and the application may hold it again, in a
     * runtime started with -Xmx800m whose young half a large array may not
     * fit; the packer refuses a jar with a larger entry.
     */
    public static final int MAX_ENTRY_BYTES = 64 << 20;
    /** The largest plaintext index: the names of about a million entries. */
    public static final int MAX_INDEX_BYTES = 64 << 20;

    /** Kinds of class-path element in the index, in the runtime's class-path order. */
    public static final byte ELEMENT_SEALED = 0;
    /** A jar kept beside the archive, as the vendor ships it, with the SHA-256 of its bytes as packed. */
    public static final byte ELEMENT_PLAIN_JAR = 1;
    /** A folder the Class-Path names, outside the archive. */
    public static final byte ELEMENT_FOLDER = 2;
    /**
     * A jar the Class-Path names that was not there at packing: listed among
     * the loader's URLs, as the runtime lists it, and never searched.
     */
    public static final byte ELEMENT_MISSING = 3;
    /** A sealed element's flag: its manifest says Multi-Release: true. */
    public static final byte FLAG_MULTI_RELEASE = 1;
    /** A folder's flag: the vendor admits its classes and service files, which are not verified. */
    public static final byte FLAG_ADMITS_CODE = 1;
    /** The digest a plain jar's bytes must have: SHA-256. */
    public static final int PLAIN_JAR_DIGEST_BYTES = 32;
    /** The blob number of a directory entry, which has no bytes. */
    public static final int NO_BLOB = 0;
    /**
     * The archive's plain service entry through which a Java 9 or later
     * runtime finds the application's own URL handlers, in its sealed jars.
     */
    public static final String HANDLER_SERVICE = "META-INF/services/java.net.spi.URLStreamHandlerProvider";
    public static final String HANDLER_PROVIDER = "vrelrt.loader.protocol.VrelHandlerProvider";

    private ArchiveLayout() {
    }

    /**
     * The most a sealed blob of that much plaintext can take: deflate's
     * stored blocks add 5 bytes per 16 KiB, the cipher at most a block of
     * padding or a GCM tag, and the MAC its 32 bytes.
     */
    public static int maxSealedBytes(int maxPlainBytes) {
        return maxPlainBytes + maxPlainBytes / 1024 + 1024;
    }

    /** Blob 0 is the index; blob n holds the n-th file entry the index lists (directories have none). */
    public static String blobEntry(int blob) {
        return blob == INDEX_BLOB ? "VREL-INF/index" : "VREL-INF/data/" + blob;
    }
}
