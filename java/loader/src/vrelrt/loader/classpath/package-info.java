/**
 * The application's class path and its class loader: each element (a jar
 * sealed in the archive, a jar kept plain beside it, a folder) searched in
 * the runtime's order, answering as the runtime's own loader answers for
 * that kind of element, and the loader that defines the application's
 * classes from them.
 */
package vrelrt.loader.classpath;
