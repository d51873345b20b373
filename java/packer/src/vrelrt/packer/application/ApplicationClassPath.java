package vrelrt.packer.application;

import java.io.File;
import java.io.IOException;
import java.net.MalformedURLException;
import java.net.URI;
import java.net.URISyntaxException;
import java.net.URL;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Deque;
import java.util.HashSet;
import java.util.Iterator;
import java.util.List;
import java.util.Set;
import java.util.StringTokenizer;
import java.util.jar.Attributes;
import java.util.jar.JarFile;
import java.util.jar.Manifest;
import vrelrt.loader.format.ArchiveLayout;
import vrelrt.packer.base.PackFailure;
import vrelrt.packer.base.SystemReason;
import vrelrt.packer.base.Warnings;

/**
 * The application's class path in the order the runtime searches it
 * (URLClassPath): the main jar, then the jars its Class-Path names, each
 * opened jar's own Class-Path coming before the rest, a URL seen before
 * skipped, relative entries resolved against the jar that names them, an
 * entry that is not a local file left out. Each jar is sealed in the archive
 * unless --plain keeps it beside it; a folder stays outside, serving
 * resources only unless --admit-code admits its classes and service files; a
 * jar that is not there is marked missing, so nothing put there later runs
 * in the application's loader. Every element records where it is relative to the
 * main jar, so the loader finds it, or says it came from there, relative to
 * the archive.
 */
public final class ApplicationClassPath {
    public final List<Element> elements = new ArrayList<Element>();

    public static final class Element {
        public final byte kind;
        public final Path file;
        /** Relative to the main jar's folder, or an absolute URL; empty for the main jar. */
        public final String location;
        /** Where beside the archive a plain jar goes, relative; null when it stays where it is. */
        public final String copyTo;
        /** The jar's manifest as discovery read it; null for a folder, a missing jar or none. */
        final Manifest manifest;
        /** A folder whose classes and service files the vendor admits (--admit-code). */
        public final boolean admitsCode;

        Element(byte kind, Path file, String location, String copyTo, Manifest manifest, boolean admitsCode) {
            this.kind = kind;
            this.file = file;
            this.location = location;
            this.copyTo = copyTo;
            this.manifest = manifest;
            this.admitsCode = admitsCode;
        }
    }

    /** A Class-Path entry waiting its turn, with the jar that named it. */
    private static final class Pending {
        final URL url;
        final String text;
        final String namedBy;
        /** Reached from the main jar by relative entries only. */
        final boolean anchored;

        Pending(URL url, String text, String namedBy, boolean anchored) {
            this.url = url;
            this.text = text;
            this.namedBy = namedBy;
            this.anchored = anchored;
        }
    }

    private ApplicationClassPath() {
    }

    static ApplicationClassPath discover(Path mainJar, List<String> plainJars, List<String> codeFolders)
            throws PackFailure {
        Path main = mainJar.toAbsolutePath().normalize();
        Path folder = main.getParent();
        ApplicationClassPath path = new ApplicationClassPath();
        List<String> unusedPlain = new ArrayList<String>(plainJars);
        List<String> unusedCodeFolders = new ArrayList<String>(codeFolders);
        Set<String> seen = new HashSet<String>();
        Deque<Pending> unopened = new ArrayDeque<Pending>();
        unopened.add(new Pending(url(main), null, null, true));
        while (!unopened.isEmpty()) {
            Pending next = unopened.pollFirst();
            String key = withoutFragment(next.url);
            if (!seen.add(key)) {
                continue;
            }
            Path file = fileOf(next.url);
            String location = next.text == null ? "" : location(folder, file, next);
            String named = next.text == null ? null : "Class-Path entry " + next.text + " of " + next.namedBy;
            if (next.url.getFile().endsWith("/")) {
                boolean admitsCode = claim(unusedCodeFolders, next.text, location, file);
                Warnings.warn(named + " is a folder: it stays outside the archive and is read from there, unverified"
                        + (admitsCode ? ", its classes and service files too (--admit-code)"
                        : "; its classes and service files are not used (--admit-code admits them)"));
                path.elements.add(new Element(ArchiveLayout.ELEMENT_FOLDER, file, location, null, null, admitsCode));
                continue;
            }
            if (!Files.isRegularFile(file)) {
                if (next.text == null) {
                    throw new PackFailure("application jar " + mainJar + ": cannot be read (no such file or folder)");
                }
                Warnings.warn(named + " does not exist: nothing of it is packed, and the loader never looks into it,"
                        + " so a jar put there later is not used");
                path.elements.add(new Element(ArchiveLayout.ELEMENT_MISSING, file, location, null, null, false));
                continue;
            }
            Manifest manifest;
            try (JarFile jar = new JarFile(file.toFile(), false)) {
                manifest = jar.getManifest();
            } catch (IOException e) {
                if (next.text == null) {
                    throw new PackFailure("application jar " + mainJar + ": cannot be read as a jar ("
                            + SystemReason.of(e) + ")");
                }
                Warnings.warn(named + " cannot be read as a jar: skipped, as the runtime skips it");
                continue;
            }
            boolean plain = claim(unusedPlain, next.text, location, file);
            if (plain && next.text == null) {
                throw new PackFailure(PackFailure.USAGE, "--plain " + mainJar + ": the main jar is always packed");
            }
            String copyTo = null;
            if (plain) {
                copyTo = downward(location);
                if (copyTo == null) {
                    Warnings.warn(named + " stays plain where its Class-Path names it (" + location
                            + "): the packer copies only jars in or below the main jar's folder");
                }
            }
            path.elements.add(new Element(plain ? ArchiveLayout.ELEMENT_PLAIN_JAR : ArchiveLayout.ELEMENT_SEALED,
                    file, location, copyTo, manifest, false));
            pushClassPath(unopened, manifest, next, file);
        }
        if (!unusedPlain.isEmpty()) {
            throw new PackFailure(PackFailure.USAGE, "--plain " + unusedPlain.get(0)
                    + ": not a jar the application's Class-Path names" + path.named(false));
        }
        if (!unusedCodeFolders.isEmpty()) {
            throw new PackFailure(PackFailure.USAGE, "--admit-code " + unusedCodeFolders.get(0)
                    + ": not a folder the application's Class-Path names" + path.named(true));
        }
        return path;
    }

    /**
     * Whether one of the names given with --plain or --admit-code names this
     * element: by its path, or, for a Class-Path entry, as the Class-Path
     * spells it or by its place relative to the main jar. A name that
     * matches is used up.
     */
    private static boolean claim(List<String> given, String entryText, String location, Path file) {
        for (Iterator<String> names = given.iterator(); names.hasNext(); ) {
            String name = names.next();
            String bare = withoutSlash(name);
            boolean spelled = entryText != null && (bare.equals(withoutSlash(entryText))
                    || bare.equals(withoutSlash(location)) || bare.equals(withoutSlash(decoded(location))));
            if (spelled || real(file).equals(real(name))) {
                names.remove();
                return true;
            }
        }
        return false;
    }

    /** What the Class-Path names, jars or folders, for a refusal that says what would have been taken. */
    private String named(boolean folders) {
        List<String> names = new ArrayList<String>();
        for (Element element : elements) {
            boolean folder = element.kind == ArchiveLayout.ELEMENT_FOLDER;
            if (!element.location.isEmpty() && folder == folders && element.kind != ArchiveLayout.ELEMENT_MISSING) {
                names.add(element.location);
            }
        }
        return names.isEmpty() ? " (it names none)" : " (it names " + Warnings.classNames(names) + ")";
    }

    private static String withoutSlash(String name) {
        return name.endsWith("/") ? name.substring(0, name.length() - 1) : name;
    }

    private static String decoded(String location) {
        try {
            return new URI(location).getPath();
        } catch (URISyntaxException e) {
            return location;
        }
    }

    /** Entries of the jar's Class-Path go before every entry still waiting, in their own order. */
    private static void pushClassPath(Deque<Pending> unopened, Manifest manifest, Pending jar, Path file) {
        String classPath = manifest == null ? null : manifest.getMainAttributes().getValue(Attributes.Name.CLASS_PATH);
        if (classPath == null) {
            return;
        }
        List<Pending> entries = new ArrayList<Pending>();
        StringTokenizer tokens = new StringTokenizer(classPath);
        while (tokens.hasMoreTokens()) {
            String text = tokens.nextToken();
            try {
                URL resolved = new URL(jar.url, text);
                if (text.indexOf(':') >= 0 && !"file".equalsIgnoreCase(resolved.getProtocol())) {
                    Warnings.warn("Class-Path entry " + text + " of " + file + " is not a local file: skipped,"
                            + " as the runtime skips it");
                    continue;
                }
                boolean relative = !text.startsWith("/") && text.indexOf(':') < 0;
                entries.add(new Pending(resolved, text, file.toString(), jar.anchored && relative));
            } catch (MalformedURLException e) {
                Warnings.warn("Class-Path entry " + text + " of " + file + " is not a URL: skipped, as the runtime skips it");
            }
        }
        for (int i = entries.size() - 1; i >= 0; i--) {
            unopened.addFirst(entries.get(i));
        }
    }

    /** Relative to the main jar's folder when reached by relative entries, else the absolute URL. */
    private static String location(Path folder, Path file, Pending entry) {
        if (!entry.anchored) {
            return entry.url.toString();
        }
        String relative = folder.relativize(file).toString().replace(File.separatorChar, '/');
        if (entry.url.getFile().endsWith("/")) {
            relative += "/";
        }
        try {
            return new URI(null, null, relative, null).getRawPath();
        } catch (URISyntaxException e) {
            return entry.url.toString();
        }
    }

    /** The location if it is a path in or below the main jar's folder, else null. */
    private static String downward(String location) {
        if (location.startsWith("/") || location.indexOf(':') >= 0) {
            return null;
        }
        for (String segment : location.split("/")) {
            if (segment.equals("..") || segment.equals(".")) {
                return null;
            }
        }
        try {
            return new URI(location).getPath();
        } catch (URISyntaxException e) {
            return null;
        }
    }

    private static URL url(Path file) throws PackFailure {
        try {
            return file.toUri().toURL();
        } catch (MalformedURLException e) {
            throw new PackFailure("application jar " + file + ": has no file URL");
        }
    }

    private static Path fileOf(URL url) {
        try {
            return new File(url.toURI()).toPath().normalize();
        } catch (URISyntaxException | IllegalArgumentException e) {
            return new File(url.getPath()).toPath().normalize();
        }
    }

    private static String withoutFragment(URL url) {
        String text = url.toString();
        int hash = text.indexOf('#');
        return hash < 0 ? text : text.substring(0, hash);
    }

    private static Path real(Path file) {
        try {
            return file.toRealPath();
        } catch (IOException e) {
            return file.toAbsolutePath().normalize();
        }
    }

    /** The real path of a name given on the command line; null when it is no path of this system. */
    private static Path real(String name) {
        try {
            return real(Paths.get(name));
        } catch (InvalidPathException e) {
            return null;
        }
    }
}
