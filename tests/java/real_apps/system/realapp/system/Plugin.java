package realapp.system;

/** A class the application finds by name through the system class loader, as plugin hosts do. */
public final class Plugin {
    @Override
    public String toString() {
        return "a plugin, its loader the system class loader: "
                + (getClass().getClassLoader() == ClassLoader.getSystemClassLoader());
    }
}
