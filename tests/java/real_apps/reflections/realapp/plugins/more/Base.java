package realapp.plugins.more;

/** A plugin two levels down the hierarchy, under an abstract one. */
public abstract class Base implements realapp.plugins.Plugin {
}
