package vrelrt.packer.staging;

import java.io.IOException;
import java.lang.management.ManagementFactory;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.OverlappingFileLockException;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.security.SecureRandom;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import vrelrt.packer.base.PackFailure;

/**
 * The one packer that writes into a folder, by a lock on a file in it that
 * the system releases when the process ends, however it ends: a packer
 * stopped by SIGKILL or a build server's timeout holds nothing. The file
 * also notes, before each is made, every staged file and folder the run
 * makes, so the next packer to take the lock clears what one that never
 * reached its end left there.
 *
 * The lock is on one byte far past the file's end: Windows bars other
 * processes from reading a locked range, and the file's text, which names
 * the holder, is read by the packer that finds the folder taken. While it
 * holds the lock, a packer reads and writes the file through its one
 * handle alone: POSIX lets go of a process's locks on a file when any
 * handle of it to that file is closed. At its end a packer marks the file
 * retired, deletes it and lets go, in that order; one that had opened it
 * before it went and locks it after finds the mark and opens the folder's
 * file anew. A retired file still there on a second look is one whose
 * packer died between marking and deleting it, and is taken over.
 */
final class FolderLock implements AutoCloseable {
    static final String NAME = ".vrel-pack.lock";
    private static final long LOCKED_BYTE = Long.MAX_VALUE - 1;
    private static final String HOLDER = "vrel-pack process ";
    private static final String STAGED = "staged ";
    private static final String FOLDER = "folder ";
    private static final String RETIRED = "retired\n";
    /** Takes of a lock file that another packer deleted just then, before the folder counts as busy. */
    private static final int ATTEMPTS = 20;
    private static final long PAUSE_MILLIS = 50;

    final Path folder;
    private final Path file;
    private final FileChannel channel;
    /** What a packer that did not reach its end left here, cleared when the lock was taken. */
    final List<String> cleared;

    private FolderLock(Path folder, Path file, FileChannel channel, List<String> cleared) {
        this.folder = folder;
        this.file = file;
        this.channel = channel;
        this.cleared = Collections.unmodifiableList(cleared);
    }

    /** The folder's lock, or a failure naming the packer that holds it. */
    static FolderLock take(Path folder, String what) throws PackFailure {
        Path file = folder.resolve(NAME);
        String token = HOLDER + processId() + ", run " + Long.toHexString(new SecureRandom().nextLong());
        boolean retiredBefore = false;
        for (int attempt = 1; ; attempt++) {
            FileChannel channel = open(file, folder, what, attempt);
            boolean kept = false;
            try {
                if (channel != null) {
                    if (!locked(channel)) {
                        throw WriteFailure.busy(what, folder, holderName(read(channel)));
                    }
                    String left = read(channel);
                    boolean retired = left.startsWith(RETIRED);
                    if (!retired || retiredBefore) {
                        channel.truncate(0);
                        channel.write(ByteBuffer.wrap((token + "\n").getBytes(StandardCharsets.UTF_8)), 0);
                        kept = true;
                        List<String> cleared = retired ? new ArrayList<String>() : clear(folder, left);
                        return new FolderLock(folder, file, channel, cleared);
                    }
                    retiredBefore = true;
                }
            } catch (IOException e) {
                throw WriteFailure.inFolder(what, folder, e);
            } finally {
                if (!kept && channel != null) {
                    closeQuietly(channel);
                }
            }
            if (attempt >= ATTEMPTS) {
                throw WriteFailure.busy(what, folder, null);
            }
            if (!retiredBefore) {
                pause();
            }
        }
    }

    /** Notes a staged file or a folder, relative to the folder, before it is made. */
    void noteStaged(String relative) throws PackFailure {
        note(STAGED + relative);
    }

    void noteFolder(String relative) throws PackFailure {
        note(FOLDER + relative);
    }

    private void note(String line) throws PackFailure {
        try {
            channel.write(ByteBuffer.wrap((line + "\n").getBytes(StandardCharsets.UTF_8)), channel.size());
        } catch (IOException e) {
            throw WriteFailure.of(file, e);
        }
    }

    /** Marks the file retired and deletes it, then lets go of the lock with the handle. */
    @Override
    public void close() {
        try {
            channel.truncate(0);
            channel.write(ByteBuffer.wrap(RETIRED.getBytes(StandardCharsets.UTF_8)), 0);
            Files.deleteIfExists(file);
        } catch (IOException ignored) {
            // A file left behind is taken over by the next packer, which finds it unlocked.
        }
        closeQuietly(channel);
    }

    /**
     * The lock file opened, made if missing; null when it was there and is
     * not to be opened just now, as Windows has it while another packer's
     * deletion of it completes.
     */
    private static FileChannel open(Path file, Path folder, String what, int attempt) throws PackFailure {
        try {
            return FileChannel.open(file, StandardOpenOption.CREATE, StandardOpenOption.READ, StandardOpenOption.WRITE);
        } catch (AccessDeniedException e) {
            if (attempt < ATTEMPTS && Files.exists(file)) {
                return null;
            }
            throw WriteFailure.inFolder(what, folder, e);
        } catch (IOException e) {
            throw WriteFailure.inFolder(what, folder, e);
        }
    }

    private static boolean locked(FileChannel channel) throws IOException {
        try {
            FileLock lock = channel.tryLock(LOCKED_BYTE, 1, false);
            return lock != null;
        } catch (OverlappingFileLockException e) {
            // Another packer in this runtime holds it: a build tool running two at once.
            return false;
        }
    }

    /** "process 1234" of the holder's text; null when it names none. */
    private static String holderName(String text) {
        int end = text.indexOf(", run ");
        return text.startsWith(HOLDER) && end > 0 ? text.substring("vrel-pack ".length(), end) : null;
    }

    /** The notes of the packer that held the lock before, up to a mebibyte: more than any run makes. */
    private static String read(FileChannel channel) throws IOException {
        ByteBuffer buffer = ByteBuffer.allocate((int) Math.min(channel.size(), 1 << 20));
        int n;
        do {
            n = channel.read(buffer, buffer.position());
        } while (n > 0 && buffer.hasRemaining());
        return new String(buffer.array(), 0, buffer.position(), StandardCharsets.UTF_8);
    }

    /** This process's id, for the line of a packer that finds the folder taken. */
    private static String processId() {
        try {
            // Java 9 and later; Java 8's runtime name is PID@HOST on HotSpot.
            Class<?> handle = Class.forName("java.lang.ProcessHandle");
            return String.valueOf(handle.getMethod("pid").invoke(handle.getMethod("current").invoke(null)));
        } catch (ReflectiveOperationException | RuntimeException e) {
            String name = ManagementFactory.getRuntimeMXBean().getName();
            int at = name.indexOf('@');
            return at > 0 ? name.substring(0, at) : name;
        }
    }

    /**
     * Removes what the notes of a packer that did not reach its end name:
     * each staged file, then each folder it made, the deepest first, if
     * nothing else has been put in it. Only names of this folder, and
     * staged files by their staged name, are taken from the notes.
     */
    private static List<String> clear(Path folder, String notes) {
        List<String> cleared = new ArrayList<String>();
        List<String> folders = new ArrayList<String>();
        for (String line : notes.split("\n")) {
            if (line.startsWith(STAGED) && line.endsWith(Staging.SUFFIX) && inside(line.substring(STAGED.length()))) {
                String name = line.substring(STAGED.length());
                if (delete(folder.resolve(name))) {
                    cleared.add(name);
                }
            } else if (line.startsWith(FOLDER) && inside(line.substring(FOLDER.length()))) {
                folders.add(0, line.substring(FOLDER.length()));
            }
        }
        for (String name : folders) {
            if (delete(folder.resolve(name))) {
                cleared.add(name + "/");
            }
        }
        return cleared;
    }

    /** A relative name of a file below the folder, with no way out of it. */
    static boolean inside(String name) {
        if (name.isEmpty() || name.startsWith("/") || name.indexOf('\\') >= 0 || name.indexOf(':') >= 0) {
            return false;
        }
        for (String segment : name.split("/")) {
            if (segment.isEmpty() || segment.equals(".") || segment.equals("..")) {
                return false;
            }
        }
        return true;
    }

    private static boolean delete(Path path) {
        try {
            return Files.deleteIfExists(path);
        } catch (IOException e) {
            // Not empty (something else was put there meanwhile), or not ours to remove: it stays.
            return false;
        }
    }

    private static void pause() {
        try {
            Thread.sleep(PAUSE_MILLIS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    private static void closeQuietly(FileChannel channel) {
        try {
            channel.close();
        } catch (IOException ignored) {
            // The handle goes with the process in any case.
        }
    }
}
