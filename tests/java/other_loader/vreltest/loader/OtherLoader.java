package vreltest.loader;

/**
 * A class loader that a runtime's own options could make the system class
 * loader in the loader's place: it asks its parent, the runtime's
 * application loader, for everything, so the archive starts through it and
 * its class sees every class the loader and the application load.
 */
public final class OtherLoader extends ClassLoader {
    public OtherLoader(ClassLoader parent) {
        super(parent);
    }
}
