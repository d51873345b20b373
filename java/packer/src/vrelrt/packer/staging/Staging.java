package vrelrt.packer.staging;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import vrelrt.packer.base.FileFacts;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.Report;
import vrelrt.packer.base.SystemReason;

/**
 * Every file a packer run writes, made first under a staged name beside its
 * final one and moved into place only when all are complete, so a refusal,
 * a failure or a stop leaves each folder as it was. Folders made for the
 * files are removed with them. A stop (SIGTERM, SIGINT: the runtime's
 * shutdown hooks) waits for moves under way to finish and removes what is
 * still staged, so the output is the earlier one or the whole new one; a
 * stop no hook sees (SIGKILL) leaves its staged files, which the next run
 * into the folder clears ({@link FolderLock}, which also keeps a second
 * packer out of the folder while one writes). A dry run stages nothing: its
 * streams count and digest what would be written, and its folders are only
 * checked.
 */
public final class Staging implements AutoCloseable {
    static final String SUFFIX = ".vrel-staged";

    private final Path root;
    private final String what;
    private final boolean dryRun;
    /** The name of the root's list of what the packer wrote there; null for an output that keeps none. */
    private final String listName;
    private final Object lock = new Object();
    private final List<Staged> files = new ArrayList<Staged>();
    /** Folders copied whole, each moved into place as one. */
    private final List<StagedFolder> folders = new ArrayList<StagedFolder>();
    /** Folders this run made, the deepest last. */
    private final List<Path> madeFolders = new ArrayList<Path>();
    private final Thread onStop = new Thread(this::stopped, "packer stop");
    private FolderLock folderLock;
    private Outcome outcome;
    private boolean over;

    /**
     * One file of the run: where it is staged (null in a dry run, or for a
     * file that is in place already), where it goes, and what was written.
     */
    private static final class Staged {
        final Path staged;
        final Path target;
        final boolean inPlace;
        FileFacts facts;

        Staged(Path staged, Path target, boolean inPlace) {
            this.staged = staged;
            this.target = target;
            this.inPlace = inPlace;
        }
    }

    /**
     * A run's files for root, the output folder named what in its lines;
     * listName, when given, is the root's list of what the packer wrote.
     */
    public Staging(Path root, String what, boolean dryRun, String listName) {
        this.root = root.toAbsolutePath().normalize();
        this.what = what;
        this.dryRun = dryRun;
        this.listName = listName;
        Runtime.getRuntime().addShutdownHook(onStop);
    }

    /** Makes folder and the folders above it that are missing, each removed again unless the run completes. */
    public void folder(Path folder, String label) throws PackFailure {
        Path absolute = folder.toAbsolutePath().normalize();
        List<Path> missing = new ArrayList<Path>();
        Path at = absolute;
        for (; at != null && !Files.exists(at); at = at.getParent()) {
            missing.add(0, at);
        }
        if (at != null && !Files.isDirectory(at)) {
            throw new PackFailure(label + " " + folder + ": cannot be made (" + at + " is a file, not a folder)");
        }
        synchronized (lock) {
            requireRunning();
            if (dryRun) {
                if (at != null && !Files.isWritable(at)) {
                    throw new PackFailure(label + " " + folder + ": cannot be "
                            + (missing.isEmpty() ? "written" : "made") + " (" + at + " is not writable)");
                }
                return;
            }
            for (Path made : missing) {
                if (made.startsWith(root) && !made.equals(root)) {
                    lockRoot().noteFolder(relative(made));
                }
                try {
                    Files.createDirectory(made);
                    madeFolders.add(made);
                } catch (FileAlreadyExistsException e) {
                    if (!Files.isDirectory(made)) {
                        throw new PackFailure(label + " " + folder + ": cannot be made (" + made + " is a file)");
                    }
                    // Another packer made it just now; the lock says which of the two writes into it.
                } catch (IOException e) {
                    throw WriteFailure.making(label, folder, made.getParent(), e);
                }
            }
            if (absolute.startsWith(root)) {
                lockRoot();
            }
        }
    }

    /**
     * A new file staged for target, in target's folder (made if missing).
     * It is created under the lock, so a stop never leaves one made after it
     * cleared the others. Its facts are known once the stream is closed.
     */
    public OutputStream create(Path target, String label) throws PackFailure {
        Path absolute = target.toAbsolutePath().normalize();
        Path parent = absolute.getParent();
        folder(parent, label + " " + target + "'s folder");
        synchronized (lock) {
            requireRunning();
            for (Staged other : files) {
                if (other.target.equals(absolute)) {
                    throw new PackFailure(PackFailure.USAGE, label + " " + target
                            + ": the run writes another of its files there; give another path");
                }
            }
            final Staged file = new Staged(dryRun ? null : parent.resolve(absolute.getFileName() + SUFFIX), absolute,
                    false);
            OutputStream out = null;
            if (!dryRun) {
                if (file.staged.startsWith(root)) {
                    lockRoot().noteStaged(relative(file.staged));
                }
                try {
                    // No other packer writes here now (the lock), so a file of this name is a stopped one's.
                    out = Files.newOutputStream(file.staged, StandardOpenOption.CREATE,
                            StandardOpenOption.TRUNCATE_EXISTING, StandardOpenOption.WRITE);
                } catch (IOException e) {
                    throw Files.exists(file.staged) ? WriteFailure.of(file.staged, e)
                            : WriteFailure.inFolder(what, parent, e);
                }
            }
            files.add(file);
            return out == null ? FileFacts.Recording.discarding(facts -> file.facts = facts)
                    : new FileFacts.Recording(out, facts -> file.facts = facts);
        }
    }

    /**
     * A file of the output that is in place already (an archive given as
     * the one in the shipment folder): part of what the run leaves there,
     * neither written nor replaced.
     */
    public void inPlace(Path target, String label) throws PackFailure {
        Path absolute = target.toAbsolutePath().normalize();
        Staged file = new Staged(null, absolute, true);
        try {
            file.facts = FileFacts.of(absolute);
        } catch (IOException e) {
            throw new PackFailure(label + " " + target + ": cannot be read (" + SystemReason.of(e) + ")");
        }
        synchronized (lock) {
            requireRunning();
            files.add(file);
        }
    }

    /** The facts of what was written for target, once its stream is closed. */
    public FileFacts facts(Path target) {
        Path absolute = target.toAbsolutePath().normalize();
        synchronized (lock) {
            for (Staged file : files) {
                if (file.target.equals(absolute) && file.facts != null) {
                    return file.facts;
                }
            }
        }
        throw new IllegalArgumentException(target + " is not staged");
    }

    /** A staged copy of from for target. */
    public void copy(Path from, Path target, String label) throws PackFailure {
        try (InputStream in = open(from, label); OutputStream out = create(target, label)) {
            byte[] chunk = new byte[1 << 16];
            while (true) {
                int n;
                try {
                    n = in.read(chunk);
                } catch (IOException e) {
                    throw new PackFailure(label + " " + from + ": cannot be read (" + SystemReason.of(e) + ")");
                }
                if (n < 0) {
                    break;
                }
                out.write(chunk, 0, n);
            }
        } catch (IOException e) {
            throw WriteFailure.writing(label, target, e);
        }
    }

    /**
     * A copy of the folder from for target, replacing it whole ({@link StagedFolder}); not in the root's list of
     * what the packer wrote, so a later run without it leaves it standing.
     */
    public void copyFolder(Path from, Path target, String label) throws PackFailure {
        Path absolute = target.toAbsolutePath().normalize();
        folder(absolute.getParent(), label + " " + target + "'s folder");
        StagedFolder copy = new StagedFolder(from, absolute,
                dryRun ? null : absolute.resolveSibling(absolute.getFileName() + SUFFIX));
        synchronized (lock) {
            requireRunning();
            if (copy.staged != null && copy.staged.startsWith(root)) {
                lockRoot().noteStaged(relative(copy.staged));
            }
            folders.add(copy);
        }
        copy.fill(label, lock, this);
    }

    private static InputStream open(Path from, String label) throws PackFailure {
        try {
            return Files.newInputStream(from);
        } catch (IOException e) {
            throw new PackFailure(label + " " + from + ": cannot be read (" + SystemReason.of(e) + ")");
        }
    }

    /**
     * What committing will do, with every file but those still to come
     * (a summary of this outcome) staged; for an output that keeps a list,
     * the list is staged here.
     */
    public Outcome prepare() throws PackFailure {
        synchronized (lock) {
            requireRunning();
            if (outcome != null) {
                return outcome;
            }
            List<Path> replaced = new ArrayList<Path>();
            for (Staged file : files) {
                if (!file.inPlace && Files.isDirectory(file.target, LinkOption.NOFOLLOW_LINKS)) {
                    // Found before any file moves, so the folder never holds half of the new output.
                    throw new PackFailure(file.target + ": is a folder, where the run puts a file; take it away, or"
                            + " give another --out");
                }
                if (!file.inPlace && Files.exists(file.target, LinkOption.NOFOLLOW_LINKS)) {
                    replaced.add(file.target);
                }
            }
            for (StagedFolder folder : folders) {
                if (folder.replaces()) {
                    replaced.add(folder.target);
                }
            }
            List<String> removed = new ArrayList<String>();
            List<String> changed = new ArrayList<String>();
            if (listName != null) {
                stageList(removed, changed);
            }
            Map<Path, FileFacts> written = new LinkedHashMap<Path, FileFacts>();
            for (Staged file : files) {
                written.put(file.target, file.facts);
            }
            for (StagedFolder folder : folders) {
                written.putAll(folder.files);
            }
            outcome = new Outcome(root, dryRun, written, replaced, removed, changed);
            return outcome;
        }
    }

    /**
     * The root's new list, staged: what this run writes there and the
     * folders it or an earlier run made that still stand; and what of the
     * earlier list this run removes, or leaves for having changed.
     */
    private void stageList(List<String> removed, List<String> changed) throws PackFailure {
        Path list = root.resolve(listName);
        WrittenFiles earlier = WrittenFiles.read(list);
        if (earlier == null) {
            Report.warning(list + " is not a list this packer wrote: nothing an earlier run wrote is removed");
            earlier = WrittenFiles.NONE;
        }
        Map<String, FileFacts> written = new LinkedHashMap<String, FileFacts>();
        for (Staged file : files) {
            if (file.target.startsWith(root) && file.facts != null) {
                written.put(relative(file.target), file.facts);
            }
        }
        Set<String> made = new LinkedHashSet<String>();
        for (Path folder : madeFolders) {
            if (folder.startsWith(root) && !folder.equals(root)) {
                made.add(relative(folder));
            }
        }
        String text = earlier.next(root, listName, written, made, removed, changed);
        for (String name : changed) {
            Report.warning(root.resolve(name) + " was written by an earlier run and has changed since: left in"
                    + " place, though this run does not write it");
        }
        try (OutputStream out = create(list, "list of written files")) {
            out.write(text.getBytes(StandardCharsets.UTF_8));
        } catch (IOException e) {
            throw WriteFailure.inFolder(what, root, e);
        }
    }

    /**
     * Moves every staged file into place, then removes what an earlier run
     * wrote and this one does not; a stop waits for the moves to end.
     */
    public Outcome commit() throws PackFailure {
        synchronized (lock) {
            Outcome done = prepare();
            if (!dryRun) {
                // Folders first: a file in use (a runtime running, on Windows) fails a rename before anything moved.
                for (StagedFolder folder : folders) {
                    folder.moveIntoPlace();
                }
                folders.clear();
                for (Staged file : files) {
                    if (file.inPlace) {
                        continue;
                    }
                    try {
                        Files.move(file.staged, file.target, StandardCopyOption.REPLACE_EXISTING,
                                StandardCopyOption.ATOMIC_MOVE);
                    } catch (IOException e) {
                        throw WriteFailure.moving(file.target, e);
                    }
                }
                WrittenFiles.remove(root, done.removed);
            }
            files.clear();
            madeFolders.clear();
            releaseRoot();
            over = true;
            return done;
        }
    }

    /** Removes whatever is still staged, and the folders made for it. */
    @Override
    public void close() {
        synchronized (lock) {
            rollBack();
        }
        try {
            Runtime.getRuntime().removeShutdownHook(onStop);
        } catch (IllegalStateException shuttingDown) {
            // The hook runs, or ran, and finds nothing left.
        }
    }

    private void stopped() {
        synchronized (lock) {
            if (over) {
                return;
            }
            rollBack();
            Report.stopped("stopped before the output was complete: nothing of it was written");
        }
    }

    private void rollBack() {
        over = true;
        for (Staged file : files) {
            try {
                if (file.staged != null) {
                    Files.deleteIfExists(file.staged);
                }
            } catch (IOException ignored) {
                // The failure being reported matters more than the leftover, which the next run clears.
            }
        }
        files.clear();
        for (StagedFolder folder : folders) {
            folder.discard();
        }
        folders.clear();
        releaseRoot();
        for (int i = madeFolders.size() - 1; i >= 0; i--) {
            try {
                Files.deleteIfExists(madeFolders.get(i));
            } catch (IOException ignored) {
                // Not empty: something else was put there meanwhile, and stays.
            }
        }
        madeFolders.clear();
    }

    private FolderLock lockRoot() throws PackFailure {
        if (folderLock == null) {
            folderLock = FolderLock.take(root, what);
            if (!folderLock.cleared.isEmpty()) {
                Report.info("cleared what a packer stopped before its end left in " + root + ": "
                        + String.join(", ", folderLock.cleared));
            }
        }
        return folderLock;
    }

    private void releaseRoot() {
        if (folderLock != null) {
            folderLock.close();
            folderLock = null;
        }
    }

    private String relative(Path path) {
        return root.relativize(path).toString().replace('\\', '/');
    }

    void requireRunning() throws PackFailure {
        if (over) {
            throw new PackFailure("stopped before the output was complete");
        }
    }
}
