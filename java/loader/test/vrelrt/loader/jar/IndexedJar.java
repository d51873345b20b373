package vrelrt.loader.jar;

import java.io.File;
import java.net.URL;
import java.security.CodeSigner;
import vrelrt.loader.format.ArchiveIndex;
import vrelrt.loader.format.ArchiveLayout;
import vrelrt.loader.format.EntryTime;
import vrelrt.loader.format.IndexWriter;

/** A sealed jar of these entry names (a directory's ends in a slash), through the index as the packer writes it. */
final class IndexedJar {
    private IndexedJar() {
    }

    static ArchiveIndex.Element element(boolean multiRelease, String... names) throws Exception {
        IndexWriter writer = new IndexWriter("app.Main", 1);
        writer.sealedElement("", multiRelease, names.length);
        int blob = 0;
        for (String name : names) {
            writer.entry(name, name.endsWith("/") ? ArchiveLayout.NO_BLOB : ++blob, 0, EntryTime.NONE, 0, null);
        }
        return ArchiveIndex.parse(writer.finish()).elements.get(0);
    }

    /** Resolving reads only the index, so no entries' bytes stand behind it. */
    static SealedJar sealed(int runtimeFeature, boolean multiRelease, String... names) throws Exception {
        return new SealedJar(element(multiRelease, names), new URL("file:/app/app.vrel"), new File("app.vrel"), null,
                new CodeSigner[0][], runtimeFeature);
    }
}
