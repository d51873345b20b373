package probe.libc;

/** In a jar with no directory entries, named only by another jar's Class-Path. */
public final class C {
}
