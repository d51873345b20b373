package probe.extra;

/** In a jar no Class-Path names, which the probe adds to its class loader at run time. */
public final class E {
    private E() {
    }
}
