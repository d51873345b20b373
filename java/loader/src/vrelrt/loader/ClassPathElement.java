package vrelrt.loader;

import java.io.IOException;
import java.net.URL;
import java.security.CodeSource;
import java.util.jar.Manifest;

/**
 * One element of the application's class path, searched in the runtime's
 * order: a jar sealed inside the archive, a jar beside it, or a folder. Each
 * answers as the runtime's own loader for that kind of element does
 * (URLClassPath's JarLoader and FileLoader): which entry a name finds, the
 * entry's URL, its bytes, its code source and the manifest its package
 * attributes come from.
 */
abstract class ClassPathElement {
    /** The entry a class loader lookup of the name finds here, or null. */
    abstract Found find(String name);

    /** The element as its class loader's getURLs() lists it, a URL through which its entries can be read. */
    abstract URL classPathUrl();

    /** One entry as a class loader lookup found it. */
    abstract static class Found {
        abstract URL url();

        /** A fresh copy of the entry's bytes; the caller may clear it. */
        abstract byte[] bytes() throws IOException;

        /** Only after bytes(): a signed jar's signers are known once its entry has been read. */
        abstract CodeSource codeSource();

        /** The manifest of the element the entry is in, or null. */
        abstract Manifest manifest() throws IOException;
    }
}
