package vrelrt.packer.staging;

import java.io.IOException;
import java.nio.file.AccessDeniedException;
import java.nio.file.Path;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.SystemReason;

/**
 * The line of a write that failed: it names a file or folder that is there
 * to look at (the folder a file could not be made in, the file a new one
 * could not replace), the system's reason, and what the vendor can do.
 */
public final class WriteFailure {
    private WriteFailure() {
    }

    /** Nothing could be made in folder. */
    static PackFailure inFolder(String what, Path folder, IOException e) {
        return new PackFailure(what + " " + folder + ": cannot be written (" + SystemReason.of(e) + "); "
                + remedy(e, "it"));
    }

    /** A folder could not be made in parent, the nearest folder that is there. */
    static PackFailure making(String what, Path folder, Path parent, IOException e) {
        return new PackFailure(what + " " + folder + ": cannot be made (" + SystemReason.of(e) + "); "
                + remedy(e, parent.toString()));
    }

    /** The bytes of a file for target could not all be written: the disk, mostly, whose folder is named. */
    public static PackFailure writing(String what, Path target, IOException e) {
        Path folder = target.toAbsolutePath().normalize().getParent();
        return new PackFailure(what + " " + target + ": cannot be written (" + SystemReason.of(e) + "); "
                + remedy(e, folder.toString()));
    }

    /** What to do about a folder that refuses a write. */
    private static String remedy(IOException e, String folder) {
        String reason = SystemReason.of(e);
        return e instanceof AccessDeniedException ? "make " + folder + " writable, or give another --out"
                : reason.contains("space") || reason.contains("quota") ? "free space in " + folder
                + ", or give another --out" : "give another --out";
    }

    /** A file that is there could not be written. */
    static PackFailure of(Path file, IOException e) {
        return new PackFailure(file + ": cannot be written (" + SystemReason.of(e) + "); "
                + (e instanceof AccessDeniedException ? "make it writable, or give another --out"
                : "remove it, or give another --out"));
    }

    /**
     * A staged file, complete, that could not take the place of target: the
     * staged file goes with the run's other files, target is what the vendor
     * finds there (Windows refuses to replace an exe that runs).
     */
    static PackFailure moving(Path target, IOException e) {
        return new PackFailure(target + ": cannot be put in place (" + SystemReason.of(e) + "); "
                + (e instanceof AccessDeniedException
                ? "end any program that runs or holds " + target.getFileName() + ", or give another --out"
                : "take away what is at " + target.getFileName() + ", or give another --out"));
    }

    /** Another packer holds the folder's lock. */
    static PackFailure busy(String what, Path folder, String holder) {
        return new PackFailure(what + " " + folder + ": another packer" + (holder == null ? "" : " (" + holder + ")")
                + " is writing into it; wait for it to end, or give another --out");
    }
}
