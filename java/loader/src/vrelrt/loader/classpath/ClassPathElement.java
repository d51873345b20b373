package vrelrt.loader.classpath;

import java.io.IOException;
import java.net.URL;
import java.security.CodeSource;
import java.util.jar.Manifest;

/**
 * One element of the application's class path, searched in the runtime's
 * order: a jar sealed inside the archive, a jar beside it, a folder, or a
 * jar that was missing at packing. Each answers as the runtime's own loader
 * for that kind of element does (URLClassPath's JarLoader and FileLoader):
 * which entry a name finds, the entry's URL, its bytes, its code source and
 * the manifest its package attributes come from. E is what the element finds
 * a name as: an index entry, a jar entry, a file.
 */
abstract class ClassPathElement<E> {
    /** What a class loader lookup of the name finds here, or null. */
    abstract Found<E> find(String name);

    /** The element as its class loader's getURLs() lists it, a URL through which its entries can be read. */
    abstract URL classPathUrl();

    /** The URL of what a lookup of the name found, as the runtime writes it; null where it can make none. */
    abstract URL urlOf(E entry, String name);

    /** A fresh copy of the entry's bytes; the caller may clear it. */
    abstract byte[] bytesOf(E entry) throws IOException;

    /** Only after bytesOf: a signed jar's signers are known once its entry has been read. */
    abstract CodeSource codeSourceOf(E entry);

    /** The manifest of the element, or null. */
    abstract Manifest manifest() throws IOException;

    /** One entry as a class loader lookup found it, under the name it was asked for. */
    static final class Found<E> {
        private final ClassPathElement<E> element;
        private final E entry;
        private final String name;

        Found(ClassPathElement<E> element, E entry, String name) {
            this.element = element;
            this.entry = entry;
            this.name = name;
        }

        URL url() {
            return element.urlOf(entry, name);
        }

        byte[] bytes() throws IOException {
            return element.bytesOf(entry);
        }

        CodeSource codeSource() {
            return element.codeSourceOf(entry);
        }

        Manifest manifest() throws IOException {
            return element.manifest();
        }
    }
}
