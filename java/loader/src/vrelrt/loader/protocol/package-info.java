/**
 * The jar: protocol of the process while the application runs: the one
 * writer and reader of a jar: URL's text ({@link vrelrt.loader.protocol.JarUrl}),
 * the handler that answers for the sealed jars and leaves every other jar:
 * URL to the runtime's own, their connections, and the read-only JarFile
 * view of a sealed jar. The package vrelrt.loader.protocol.jar holds the
 * handler under the name the runtime looks for.
 */
package vrelrt.loader.protocol;
