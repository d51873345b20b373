package vrelrt.loader.protocol.vrel;

import vrelrt.loader.SealedResourceHandler;

/**
 * The vrel protocol for a Java 8 runtime, which finds a handler as
 * PACKAGE.PROTOCOL.Handler for each package the java.protocol.handler.pkgs
 * property lists; the loader adds vrelrt.loader.protocol to that list.
 */
public final class Handler extends SealedResourceHandler {
}
