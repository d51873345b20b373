package probe.plain;

/** In the jar the packer keeps plain beside the archive. */
public final class P {
}
