package vrelrt.loader.classpath;

import java.io.IOException;
import java.net.URL;
import java.security.CodeSource;
import java.util.jar.Manifest;
import vrelrt.loader.format.ArchiveIndex;
import vrelrt.loader.jar.SealedJar;
import vrelrt.loader.protocol.SealedJarHandler;

/**
 * A jar of the application sealed in the archive, on its class path: a name
 * finds its entry as JarFile finds it, versioned as the runtime's loader
 * looks in a multi-release jar, and its URL is the jar: URL the runtime would
 * give it from the plain jar (a multi-release jar's resources named by the
 * entry they are), opened through the loader's jar: handler.
 */
final class SealedJarElement extends ClassPathElement<ArchiveIndex.Entry> {
    final SealedJar jar;

    SealedJarElement(SealedJar jar) {
        this.jar = jar;
    }

    @Override
    Found<ArchiveIndex.Entry> find(String name) {
        ArchiveIndex.Entry entry = jar.resolve(name, true);
        return entry == null ? null : new Found<ArchiveIndex.Entry>(this, entry, name);
    }

    /** The jar as its class loader lists it: jar:JAR!/, whose connection leads to its JarFile. */
    @Override
    URL classPathUrl() {
        return SealedJarHandler.urlOf(jar, null, "");
    }

    @Override
    URL urlOf(ArchiveIndex.Entry entry, String name) {
        return SealedJarHandler.urlOf(jar, entry, jar.versions.multiRelease ? entry.name : name);
    }

    @Override
    byte[] bytesOf(ArchiveIndex.Entry entry) {
        return jar.bytesOf(entry);
    }

    @Override
    CodeSource codeSourceOf(ArchiveIndex.Entry entry) {
        return jar.codeSourceOf(entry);
    }

    @Override
    Manifest manifest() throws IOException {
        return jar.manifest();
    }
}
