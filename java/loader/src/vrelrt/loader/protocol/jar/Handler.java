package vrelrt.loader.protocol.jar;

import vrelrt.loader.protocol.SealedJarHandler;


/**
 * The jar: protocol as the runtime finds a handler: PACKAGE.PROTOCOL.Handler
 * for each package java.protocol.handler.pkgs lists, the loader having
 * added vrelrt.loader.protocol to that list.
 */
public final class Handler extends SealedJarHandler {
}
