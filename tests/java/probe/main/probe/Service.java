package probe;

/** Implemented in several of the probe's jars, each listing its own in META-INF/services. */
public interface Service {
    String name();
}
