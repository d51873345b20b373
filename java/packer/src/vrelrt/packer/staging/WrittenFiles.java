package vrelrt.packer.staging;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collection;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.stream.Stream;
import vrelrt.packer.base.Digests;
import vrelrt.packer.base.FileFacts;

/**
 * The shipment folder's list of what the packer put there: each file with
 * its size and SHA-256, and each folder it made. The next run into the
 * folder removes what the list names and that run does not write again, so
 * a jar kept plain by an earlier run does not linger; a file that is no
 * longer the bytes the list gives was put there by someone else since, and
 * stays, as does everything the list does not name. Names are relative to
 * the folder, with / between their parts.
 */
final class WrittenFiles {
    private static final String FILE = "file ";
    private static final String FOLDER = "folder ";
    private static final String HEADER = "# What vrel-pack.jar put in this folder: each file (its size,"
            + " SHA-256 and name) and each folder it made.\n# Its next run here removes what it does not write"
            + " again, unless it has changed since.\n";

    /** Name to size and SHA-256 in hex, in the order the run wrote them. */
    final Map<String, String[]> files;
    final List<String> folders;

    private WrittenFiles(Map<String, String[]> files, List<String> folders) {
        this.files = files;
        this.folders = folders;
    }

    /** The list of a folder no run wrote into. */
    static final WrittenFiles NONE = new WrittenFiles(new LinkedHashMap<String, String[]>(), new ArrayList<String>());

    /** The list in list, NONE when there is no such file, null when it is not one the packer wrote. */
    static WrittenFiles read(Path list) {
        List<String> lines;
        try {
            lines = Arrays.asList(new String(Files.readAllBytes(list), StandardCharsets.UTF_8).split("\r?\n"));
        } catch (NoSuchFileException e) {
            return NONE;
        } catch (IOException e) {
            return null;
        }
        Map<String, String[]> files = new LinkedHashMap<String, String[]>();
        List<String> folders = new ArrayList<String>();
        for (String line : lines) {
            if (line.isEmpty() || line.startsWith("#")) {
                continue;
            }
            String[] fields = line.startsWith(FILE) ? line.substring(FILE.length()).split(" ", 3) : null;
            if (fields != null && fields.length == 3 && fields[0].matches("[0-9]{1,18}")
                    && fields[1].matches("[0-9a-f]{64}") && FolderLock.inside(fields[2])) {
                files.put(fields[2], new String[] {fields[0], fields[1]});
            } else if (line.startsWith(FOLDER) && FolderLock.inside(line.substring(FOLDER.length()))) {
                folders.add(line.substring(FOLDER.length()));
            } else {
                return null;
            }
        }
        return new WrittenFiles(files, folders);
    }

    /**
     * The text of the list that follows this one, for a run that writes
     * written (names to facts) into root and made the folders made; what of
     * this list the run removes, files then emptied folders (with a /), goes
     * into removed, what it leaves for having changed since into changed.
     */
    String next(Path root, String listName, Map<String, FileFacts> written, Set<String> made, List<String> removed,
            List<String> changed) {
        for (String name : files.keySet()) {
            if (!written.containsKey(name) && !name.equals(listName)) {
                (unchanged(root, name) ? removed : changed).add(name);
            }
        }
        List<String> emptied = emptied(root, removed, written.keySet());
        Set<String> standing = new LinkedHashSet<String>(made);
        for (String folder : folders) {
            if (Files.isDirectory(root.resolve(folder), LinkOption.NOFOLLOW_LINKS) && !emptied.contains(folder)) {
                standing.add(folder);
            }
        }
        for (String folder : emptied) {
            removed.add(folder + "/");
        }
        return text(written, standing);
    }

    /**
     * This list's folders that hold nothing once the files of removed are
     * gone, the deepest first; one the run writes into holds its staged
     * file, or in a dry run is known by the names written.
     */
    private List<String> emptied(Path root, List<String> removed, Set<String> writing) {
        List<String> ordered = new ArrayList<String>(folders);
        Collections.sort(ordered, (a, b) -> b.split("/").length - a.split("/").length);
        Set<String> gone = new LinkedHashSet<String>(removed);
        List<String> emptied = new ArrayList<String>();
        for (String folder : ordered) {
            Path path = root.resolve(folder);
            boolean empty = Files.isDirectory(path, LinkOption.NOFOLLOW_LINKS);
            for (String name : writing) {
                empty = empty && !name.startsWith(folder + "/");
            }
            try (Stream<Path> children = empty ? Files.list(path) : Stream.<Path>empty()) {
                for (Path child : (Iterable<Path>) children::iterator) {
                    empty = empty && gone.contains(folder + "/" + child.getFileName());
                }
            } catch (IOException e) {
                empty = false;
            }
            if (empty) {
                emptied.add(folder);
                gone.add(folder);
            }
        }
        return emptied;
    }

    /** Removes the files of removed, then its folders, which are empty unless something was put there since. */
    static void remove(Path root, List<String> removed) {
        for (String name : removed) {
            try {
                Files.deleteIfExists(root.resolve(name));
            } catch (IOException ignored) {
                // The new output is in place; what stays of the old one is harmless.
            }
        }
    }

    private static String text(Map<String, FileFacts> written, Collection<String> madeFolders) {
        StringBuilder text = new StringBuilder(HEADER);
        for (Map.Entry<String, FileFacts> file : written.entrySet()) {
            text.append(FILE).append(file.getValue().size).append(' ').append(Digests.hex(file.getValue().sha256))
                    .append(' ').append(file.getKey()).append('\n');
        }
        for (String folder : madeFolders) {
            text.append(FOLDER).append(folder).append('\n');
        }
        return text.toString();
    }

    /** Whether the file at name in folder is still the one the list gives. */
    boolean unchanged(Path folder, String name) {
        Path file = folder.resolve(name);
        try {
            if (!Files.isRegularFile(file, LinkOption.NOFOLLOW_LINKS)) {
                return false;
            }
            FileFacts facts = FileFacts.of(file);
            String[] listed = files.get(name);
            return Long.toString(facts.size).equals(listed[0]) && Digests.hex(facts.sha256).equals(listed[1]);
        } catch (IOException e) {
            return false;
        }
    }
}
