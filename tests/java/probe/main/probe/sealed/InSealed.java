package probe.sealed;

/** A class of the package the main jar's manifest seals. */
public final class InSealed {
}
