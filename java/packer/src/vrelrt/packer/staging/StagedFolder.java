package vrelrt.packer.staging;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import vrelrt.packer.base.FileFacts;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.Report;
import vrelrt.packer.base.SystemReason;

/**
 * A folder of the output copied whole (a runtime image as the shipment's
 * jre): staged as one folder beside its final name and moved into place as
 * one, replacing whatever was there, so that no file of an earlier folder
 * stays among the new ones. An earlier folder is renamed aside first, put
 * back when the move fails, and removed once the new one is in place. In a
 * dry run nothing is copied; the files are only read for their facts.
 */
final class StagedFolder {
    /** Where an earlier folder waits while its replacement moves in. */
    private static final String REPLACED_SUFFIX = ".vrel-replaced";

    final Path from;
    final Path target;
    /** Null in a dry run. */
    final Path staged;
    /** Each file by its final path, with what was copied there. */
    final Map<Path, FileFacts> files = new LinkedHashMap<Path, FileFacts>();

    StagedFolder(Path from, Path target, Path staged) {
        this.from = from;
        this.target = target;
        this.staged = staged;
    }

    /**
     * Copies every file of from, each under lock, so that a stop finds no
     * copy begun after it cleared the others. A staged folder of the same
     * name is a stopped run's (the folder's lock keeps other packers out)
     * and goes first.
     */
    void fill(String label, Object lock, Staging staging) throws PackFailure {
        List<Path> contents;
        try {
            contents = FolderTree.list(from);
        } catch (IOException e) {
            throw new PackFailure(label + " " + from + ": cannot be read (" + SystemReason.of(e) + ")");
        }
        for (Path relative : contents) {
            Path source = from.resolve(relative.toString());
            Path copy = staged == null ? null : staged.resolve(relative.toString());
            synchronized (lock) {
                staging.requireRunning();
                try {
                    if (relative.toString().isEmpty()) {
                        if (copy != null) {
                            FolderTree.delete(copy);
                            Files.createDirectory(copy);
                        }
                    } else if (Files.isDirectory(source)) {
                        if (copy != null) {
                            Files.createDirectory(copy);
                        }
                    } else {
                        if (copy != null) {
                            Files.copy(source, copy, StandardCopyOption.COPY_ATTRIBUTES);
                        }
                        files.put(target.resolve(relative.toString()), FileFacts.of(copy == null ? source : copy));
                    }
                } catch (IOException e) {
                    throw new PackFailure(label + " " + target + ": " + relative + " cannot be copied ("
                            + SystemReason.of(e) + ")");
                }
            }
        }
    }

    /** Whether an earlier output stands where this folder goes. */
    boolean replaces() {
        return Files.exists(target, LinkOption.NOFOLLOW_LINKS);
    }

    /** Moves the staged folder into place; an earlier one that cannot be removed is left aside, said in a warning. */
    void moveIntoPlace() throws PackFailure {
        boolean earlier = replaces();
        Path aside = target.resolveSibling(target.getFileName() + REPLACED_SUFFIX);
        try {
            if (earlier) {
                FolderTree.delete(aside);
                Files.move(target, aside, StandardCopyOption.ATOMIC_MOVE);
            }
        } catch (IOException e) {
            throw WriteFailure.moving(target, e);
        }
        try {
            Files.move(staged, target, StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException e) {
            try {
                if (earlier) {
                    Files.move(aside, target, StandardCopyOption.ATOMIC_MOVE);
                }
            } catch (IOException ignored) {
                // The move's own failure is the one to report; the earlier folder stays aside.
            }
            throw WriteFailure.moving(target, e);
        }
        try {
            FolderTree.delete(aside);
        } catch (IOException e) {
            Report.warning("the earlier " + target + " is left as " + aside + " (" + SystemReason.of(e) + ")");
        }
    }

    /** Removes what is staged; a leftover is the next run's to clear. */
    void discard() {
        if (staged == null) {
            return;
        }
        try {
            FolderTree.delete(staged);
        } catch (IOException ignored) {
            // The failure being reported matters more than the leftover.
        }
    }
}
