package vrelrt.loader.guard;

import java.io.File;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Set;

/**
 * The -Xlog options the loader admits: those that log only what the garbage
 * collector, safepoints and the operating system layer do, wherever the log
 * goes. An option is read as the runtime reads it,
 * -Xlog[:selections[:output[:decorators[:output-options]]]], and anything in
 * it the loader does not understand refuses it, as does a selection that
 * could log a class, a method or what the runtime does with code.
 *
 * <p>A selection is tag[+tag...][*][=level]. Without the '*' it names one
 * tag set exactly, which is admitted when each of its tags is one of
 * {@link #TAGS} and one of them is gc, safepoint or os, at any level. With
 * the '*' it also takes in every tag set that holds those tags, among them
 * some that name classes and compiled methods at their finer levels
 * (gc+classhisto prints a class histogram at trace, gc+nmethod each compiled
 * method it visits), so a wildcard is admitted up to info only. "all" is
 * admitted up to warning, which is no more than the runtime logs by default.
 * An -Xlog with no selection logs all at info, and is refused.
 */
final class LogSelection {
    private LogSelection() {
    }

    /** The collector's, safepoint and OS tags, without those that name classes or code (classhisto, nmethod). */
    private static final Set<String> TAGS = new HashSet<String>(Arrays.asList(
            "gc", "safepoint", "os",
            "age", "alloc", "barrier", "bot", "breakpoint", "compaction", "coops", "cpu", "cset", "director",
            "ergo", "exit", "free", "freelist", "heap", "humongous", "ihop", "init", "liveness", "load", "marking",
            "metaspace", "mmu", "page", "periodic", "phases", "plab", "promotion", "ptrqueue", "ref", "refine",
            "region", "reloc", "remset", "start", "stats", "stringdedup", "task", "thread", "time", "tlab",
            "tracking", "verify",
            "cleanup",
            "container", "map", "numa", "pagesize", "timer"));
    private static final Set<String> ANCHORS = new HashSet<String>(Arrays.asList("gc", "safepoint", "os"));
    private static final List<String> LEVELS = Arrays.asList("off", "error", "warning", "info", "debug", "trace");
    private static final Set<String> DECORATORS = new HashSet<String>(Arrays.asList(
            "time", "t", "utctime", "utc", "uptime", "u", "timemillis", "tm", "uptimemillis", "um", "timenanos",
            "tn", "uptimenanos", "un", "hostname", "hn", "pid", "p", "tid", "ti", "level", "l", "tags", "tg"));
    private static final Set<String> OUTPUT_OPTIONS = new HashSet<String>(Arrays.asList(
            "filecount", "filesize", "foldmultilines"));

    static boolean admits(String option) {
        String rest = option.substring("-Xlog".length());
        // Asynchronous logging changes only when lines are written; disable turns every log off.
        if (rest.equals(":disable") || rest.equals(":async") || rest.equals(":async:drop")
                || rest.equals(":async:stall")) {
            return true;
        }
        if (!rest.startsWith(":")) {
            return false;
        }
        List<String> parts = split(rest.substring(1));
        if (parts.size() > 4) {
            return false;
        }
        return selections(parts.get(0)) && (parts.size() < 2 || output(parts.get(1)))
                && (parts.size() < 3 || decorators(parts.get(2)))
                && (parts.size() < 4 || outputOptions(parts.get(3)));
    }

    private static boolean selections(String text) {
        if (text.isEmpty()) {
            return false;
        }
        for (String selection : text.toLowerCase(Locale.ROOT).split(",", -1)) {
            if (!selection(selection)) {
                return false;
            }
        }
        return true;
    }

    private static boolean selection(String selection) {
        int equals = selection.indexOf('=');
        String tags = equals < 0 ? selection : selection.substring(0, equals);
        int level = equals < 0 ? LEVELS.indexOf("info") : LEVELS.indexOf(selection.substring(equals + 1));
        if (level < 0) {
            return false;
        }
        if (tags.equals("all")) {
            return level <= LEVELS.indexOf("warning");
        }
        boolean wildcard = tags.endsWith("*");
        if (wildcard) {
            tags = tags.substring(0, tags.length() - 1);
            if (level > LEVELS.indexOf("info")) {
                return false;
            }
        }
        boolean anchored = false;
        for (String tag : tags.split("\\+", -1)) {
            if (!TAGS.contains(tag)) {
                return false;
            }
            anchored |= ANCHORS.contains(tag);
        }
        return anchored;
    }

    /** Where the log goes: the console or a file of any name; the content is what was judged. */
    private static boolean output(String output) {
        if (output.isEmpty() || output.equals("stdout") || output.equals("stderr") || output.equals("#0")
                || output.equals("#1")) {
            return true;
        }
        String file = output.startsWith("file=") ? output.substring("file=".length()) : output;
        return !file.isEmpty() && file.indexOf('=') < 0;
    }

    private static boolean decorators(String text) {
        if (text.isEmpty() || text.equalsIgnoreCase("none")) {
            return true;
        }
        for (String decorator : text.toLowerCase(Locale.ROOT).split(",", -1)) {
            if (!DECORATORS.contains(decorator)) {
                return false;
            }
        }
        return true;
    }

    private static boolean outputOptions(String text) {
        if (text.isEmpty()) {
            return true;
        }
        for (String option : text.split(",", -1)) {
            int equals = option.indexOf('=');
            if (equals < 0 || !OUTPUT_OPTIONS.contains(option.substring(0, equals))
                    || option.length() == equals + 1) {
                return false;
            }
        }
        return true;
    }

    /**
     * The option's parts, split at each ':' outside double quotes as the
     * runtime splits them. On Windows the runtime keeps a drive's colon in a
     * file name (C:\logs\gc.log, file=C:/gc.log), and so does this.
     */
    private static List<String> split(String text) {
        List<String> parts = new ArrayList<String>();
        StringBuilder part = new StringBuilder();
        boolean quoted = false;
        boolean windows = File.separatorChar == '\\';
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c == '"') {
                quoted = !quoted;
            } else if (c == ':' && !quoted && !(windows && parts.size() == 1 && isDrive(part, text, i))) {
                parts.add(part.toString());
                part.setLength(0);
            } else {
                part.append(c);
            }
        }
        parts.add(part.toString());
        return parts;
    }

    private static boolean isDrive(CharSequence before, String text, int colon) {
        String name = before.toString();
        if (name.startsWith("file=")) {
            name = name.substring("file=".length());
        }
        boolean separatorFollows = colon + 1 < text.length()
                && (text.charAt(colon + 1) == '\\' || text.charAt(colon + 1) == '/');
        return name.length() == 1 && Character.isLetter(name.charAt(0)) && separatorFollows;
    }
}
