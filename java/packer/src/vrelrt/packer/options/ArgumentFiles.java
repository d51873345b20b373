package vrelrt.packer.options;

import java.io.IOException;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.SystemReason;

/**
 * A command line with each @FILE replaced by the arguments FILE holds, one
 * a line, so that a path with spaces needs no quoting. Each line loses its
 * line ending (LF or CR LF) and the blanks around it; a blank line, and a
 * line whose first character is #, gives nothing; one pair of double or
 * single quotes around a whole line is taken off, so "#1" or " x " can be
 * given. Nothing else is special: no escapes, and an @ inside a file is
 * read as it stands, since a file that named another could name itself.
 * The file is UTF-8; a byte order mark before its first line is left out.
 */
final class ArgumentFiles {
    private ArgumentFiles() {
    }

    static List<String> expand(String[] args) throws PackFailure {
        List<String> words = new ArrayList<String>();
        for (String arg : args) {
            if (arg.length() > 1 && arg.charAt(0) == '@') {
                words.addAll(read(Paths.get(arg.substring(1))));
            } else {
                words.add(arg);
            }
        }
        return words;
    }

    private static List<String> read(Path file) throws PackFailure {
        List<String> lines;
        try {
            lines = Files.readAllLines(file, StandardCharsets.UTF_8);
        } catch (CharacterCodingException e) {
            throw new PackFailure(PackFailure.USAGE, "argument file " + file + ": is not UTF-8 text");
        } catch (IOException e) {
            throw new PackFailure(PackFailure.USAGE, "argument file " + file + ": cannot be read ("
                    + SystemReason.of(e) + ")");
        }
        List<String> words = new ArrayList<String>();
        if (!lines.isEmpty() && lines.get(0).startsWith("\uFEFF")) {
            // Notepad starts a UTF-8 file with a byte order mark.
            lines.set(0, lines.get(0).substring(1));
        }
        for (String line : lines) {
            String word = line.trim();
            if (word.isEmpty() || word.charAt(0) == '#') {
                continue;
            }
            words.add(unquoted(word));
        }
        return words;
    }

    private static String unquoted(String word) {
        char first = word.charAt(0);
        boolean quoted = word.length() >= 2 && (first == '"' || first == '\'')
                && word.charAt(word.length() - 1) == first;
        return quoted ? word.substring(1, word.length() - 1) : word;
    }
}
