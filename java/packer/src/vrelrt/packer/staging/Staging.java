package vrelrt.packer.staging;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.List;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.Report;
import vrelrt.packer.base.SystemReason;

/**
 * Every file a packer run writes, made first under a staged name beside its
 * final one and moved into place only when all are complete, so a refusal,
 * a failure or a stop leaves each folder as it was. Folders made for the
 * files are removed with them. A stop (SIGTERM, SIGINT: the runtime's
 * shutdown hooks) waits for moves under way to finish and removes what is
 * still staged, so the output is the earlier one or the whole new one.
 */
public final class Staging implements AutoCloseable {
    private static final String SUFFIX = ".vrel-staged";
    /** Where an earlier folder waits while its replacement moves in. */
    private static final String REPLACED_SUFFIX = ".vrel-replaced";

    private final Object lock = new Object();
    /** (staged, final) pairs, in the order the files were staged. */
    private final List<Path[]> files = new ArrayList<Path[]>();
    /** (staged, final) pairs of whole folders, each moved into place as one. */
    private final List<Path[]> folders = new ArrayList<Path[]>();
    /** Folders this run made, the deepest last. */
    private final List<Path> madeFolders = new ArrayList<Path>();
    private final Thread onStop = new Thread(this::stopped, "packer stop");
    private boolean over;

    public Staging() {
        Runtime.getRuntime().addShutdownHook(onStop);
    }

    /** Makes folder and the folders above it that are missing, each removed again unless the run completes. */
    public void folder(Path folder, String what) throws PackFailure {
        Path absolute = folder.toAbsolutePath().normalize();
        List<Path> missing = new ArrayList<Path>();
        Path at = absolute;
        for (; at != null && !Files.exists(at); at = at.getParent()) {
            missing.add(0, at);
        }
        if (at != null && !Files.isDirectory(at)) {
            throw new PackFailure(what + " " + folder + ": cannot be made (" + at + " is a file, not a folder)");
        }
        synchronized (lock) {
            requireRunning();
            for (Path made : missing) {
                try {
                    Files.createDirectory(made);
                    madeFolders.add(made);
                } catch (IOException e) {
                    throw new PackFailure(what + " " + folder + ": cannot be made (" + SystemReason.of(e) + ")");
                }
            }
        }
    }

    /**
     * A new file staged for target, in target's folder (made if missing).
     * It is created under the lock, so a stop never leaves one made after it
     * cleared the others.
     */
    public OutputStream create(Path target, String what) throws PackFailure {
        Path parent = target.toAbsolutePath().getParent();
        folder(parent, what + " " + target + "'s folder");
        Path staged = parent.resolve(target.getFileName() + SUFFIX);
        synchronized (lock) {
            requireRunning();
            try {
                OutputStream out = Files.newOutputStream(staged, StandardOpenOption.CREATE_NEW,
                        StandardOpenOption.WRITE);
                files.add(new Path[] {staged, target});
                return out;
            } catch (IOException e) {
                throw new PackFailure(what + " " + target + ": cannot be written (" + SystemReason.of(e) + ")");
            }
        }
    }

    /** Where target's file is staged. */
    public Path stagedFor(Path target) {
        synchronized (lock) {
            for (Path[] file : files) {
                if (file[1].equals(target)) {
                    return file[0];
                }
            }
        }
        throw new IllegalArgumentException(target + " is not staged");
    }

    /** A staged copy of from for target. */
    public void copy(Path from, Path target, String what) throws PackFailure {
        try (InputStream in = open(from, what); OutputStream out = create(target, what)) {
            byte[] chunk = new byte[1 << 16];
            while (true) {
                int n;
                try {
                    n = in.read(chunk);
                } catch (IOException e) {
                    throw new PackFailure(what + " " + from + ": cannot be read (" + SystemReason.of(e) + ")");
                }
                if (n < 0) {
                    break;
                }
                out.write(chunk, 0, n);
            }
        } catch (IOException e) {
            throw new PackFailure(what + " " + target + ": cannot be written (" + SystemReason.of(e) + ")");
        }
    }

    /**
     * A staged copy of the folder from, with all it holds, for target: made
     * beside target and moved into place as one folder, replacing whatever
     * target held, so that no file of an earlier folder stays among the new
     * ones. Each file is copied under the lock, so a stop finds no copy
     * begun after it cleared the others.
     */
    public void copyFolder(Path from, Path target, String what) throws PackFailure {
        Path absolute = target.toAbsolutePath().normalize();
        folder(absolute.getParent(), what + " " + target + "'s folder");
        Path staged = absolute.resolveSibling(absolute.getFileName() + SUFFIX);
        List<Path> contents;
        try {
            contents = FolderTree.list(from);
        } catch (IOException e) {
            throw new PackFailure(what + " " + from + ": cannot be read (" + SystemReason.of(e) + ")");
        }
        synchronized (lock) {
            requireRunning();
            try {
                Files.createDirectory(staged);
            } catch (IOException e) {
                throw new PackFailure(what + " " + target + ": cannot be written (" + SystemReason.of(e) + ")");
            }
            folders.add(new Path[] {staged, absolute});
        }
        for (Path relative : contents) {
            Path source = from.resolve(relative.toString());
            synchronized (lock) {
                requireRunning();
                try {
                    if (Files.isDirectory(source)) {
                        Files.createDirectories(staged.resolve(relative.toString()));
                    } else {
                        Files.copy(source, staged.resolve(relative.toString()), StandardCopyOption.COPY_ATTRIBUTES);
                    }
                } catch (IOException e) {
                    throw new PackFailure(what + " " + target + ": " + relative + " cannot be copied ("
                            + SystemReason.of(e) + ")");
                }
            }
        }
    }

    private static InputStream open(Path from, String what) throws PackFailure {
        try {
            return Files.newInputStream(from);
        } catch (IOException e) {
            throw new PackFailure(what + " " + from + ": cannot be read (" + SystemReason.of(e) + ")");
        }
    }

    /**
     * Moves every staged file into place; a stop waits for the moves to end.
     * Gives the files that held an earlier output, which are replaced.
     */
    public List<Path> commit() throws PackFailure {
        synchronized (lock) {
            requireRunning();
            List<Path> replaced = new ArrayList<Path>();
            // Folders first: renaming one is what a file in use (a runtime
            // still running on Windows) makes fail, and then nothing is moved.
            for (Path[] folder : folders) {
                if (replaceFolder(folder[0], folder[1])) {
                    replaced.add(folder[1]);
                }
            }
            folders.clear();
            for (Path[] file : files) {
                if (Files.exists(file[1], LinkOption.NOFOLLOW_LINKS)) {
                    replaced.add(file[1]);
                }
            }
            for (Path[] file : files) {
                try {
                    Files.move(file[0], file[1], StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
                } catch (IOException e) {
                    throw new PackFailure(file[1] + ": cannot be written (" + SystemReason.of(e) + ")");
                }
            }
            files.clear();
            madeFolders.clear();
            over = true;
            return replaced;
        }
    }

    /**
     * Moves staged into target's place: an earlier target is renamed aside
     * first, put back when the move fails, and removed once the new one is
     * in place. Says whether there was an earlier one.
     */
    private static boolean replaceFolder(Path staged, Path target) throws PackFailure {
        boolean earlier = Files.exists(target, LinkOption.NOFOLLOW_LINKS);
        Path aside = target.resolveSibling(target.getFileName() + REPLACED_SUFFIX);
        try {
            if (earlier) {
                FolderTree.delete(aside);
                Files.move(target, aside, StandardCopyOption.ATOMIC_MOVE);
            }
        } catch (IOException e) {
            throw new PackFailure(target + ": cannot be replaced (" + SystemReason.of(e) + ")");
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
            throw new PackFailure(target + ": cannot be written (" + SystemReason.of(e) + ")");
        }
        try {
            FolderTree.delete(aside);
        } catch (IOException e) {
            Report.line("warning: the earlier " + target + " is left as " + aside + " (" + SystemReason.of(e) + ")");
        }
        return earlier;
    }

    /** One line for the files an output replaced, named relative to folder. */
    public static void sayReplaced(List<Path> replaced, Path folder) {
        if (replaced.isEmpty()) {
            return;
        }
        StringBuilder names = new StringBuilder();
        for (Path file : replaced) {
            Path absolute = file.toAbsolutePath().normalize();
            names.append(names.length() == 0 ? "" : ", ")
                    .append(absolute.startsWith(folder) ? folder.relativize(absolute) : absolute);
        }
        Report.line("replaced what an earlier run left in " + folder + ": " + names);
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
        for (Path[] file : files) {
            try {
                Files.deleteIfExists(file[0]);
            } catch (IOException ignored) {
                // The failure being reported matters more than the leftover.
            }
        }
        files.clear();
        for (Path[] folder : folders) {
            try {
                FolderTree.delete(folder[0]);
            } catch (IOException ignored) {
                // The failure being reported matters more than the leftover.
            }
        }
        folders.clear();
        for (int i = madeFolders.size() - 1; i >= 0; i--) {
            try {
                Files.deleteIfExists(madeFolders.get(i));
            } catch (IOException ignored) {
                // Not empty: something else was put there meanwhile, and stays.
            }
        }
        madeFolders.clear();
    }

    private void requireRunning() throws PackFailure {
        if (over) {
            throw new PackFailure("stopped before the output was complete");
        }
    }
}
