package probe;

/** Compiled with the probe and left out of its jar, to be missing at run time. */
final class Gone {
}
