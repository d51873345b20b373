package vrelrt.packer.staging;

import java.nio.file.Path;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import vrelrt.packer.base.FileFacts;
import vrelrt.packer.base.Report;

/**
 * What a run puts in its folder, known once every file is staged: each
 * file with its facts, the files of an earlier output it replaces, and
 * what an earlier run wrote that this one removes or, changed since,
 * leaves. A dry run has the same, with nothing written.
 */
public final class Outcome {
    /** The output folder: the shipment folder, or the archive's. */
    public final Path folder;
    public final boolean dryRun;
    /** Each file by its final path, in the order it was staged. */
    public final Map<Path, FileFacts> written;
    /** Files that held an earlier output, which are replaced. */
    public final List<Path> replaced;
    /** Names, relative to the folder, of what an earlier run wrote that this one removes. */
    public final List<String> removed;
    /** Names of what an earlier run wrote that has changed since, left in place. */
    public final List<String> changed;

    Outcome(Path folder, boolean dryRun, Map<Path, FileFacts> written, List<Path> replaced, List<String> removed,
            List<String> changed) {
        this.folder = folder;
        this.dryRun = dryRun;
        this.written = Collections.unmodifiableMap(written);
        this.replaced = Collections.unmodifiableList(replaced);
        this.removed = Collections.unmodifiableList(removed);
        this.changed = Collections.unmodifiableList(changed);
    }

    /** A name for a file of the output: relative to the folder when inside it. */
    public String name(Path file) {
        Path absolute = file.toAbsolutePath().normalize();
        return absolute.startsWith(folder) ? folder.relativize(absolute).toString().replace('\\', '/')
                : absolute.toString();
    }

    /** One line for each kind of change to the folder; for a dry run, what would be written. */
    public void say() {
        if (dryRun) {
            StringBuilder files = new StringBuilder();
            for (Map.Entry<Path, FileFacts> file : written.entrySet()) {
                files.append(files.length() == 0 ? "" : ", ").append(name(file.getKey())).append(" (")
                        .append(file.getValue() == null ? "" : file.getValue().size + " bytes").append(')');
            }
            Report.info("dry run: every input checked; would write in " + folder + ": " + files);
        }
        if (!replaced.isEmpty()) {
            StringBuilder names = new StringBuilder();
            for (Path file : replaced) {
                names.append(names.length() == 0 ? "" : ", ").append(name(file));
            }
            Report.info((dryRun ? "would replace" : "replaced") + " what an earlier run left in " + folder + ": "
                    + names);
        }
        if (!removed.isEmpty()) {
            Report.info((dryRun ? "would remove" : "removed") + " what an earlier run wrote in " + folder
                    + " and this one does not: " + String.join(", ", removed));
        }
        if (dryRun) {
            Report.info("dry run: nothing was written");
        }
    }
}
