package probe.signed;

/** In the jar the test signs. */
public final class S {
}
