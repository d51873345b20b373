/** A system class loader of someone else's, for a runtime linked by a test. */
module vreltest.loader {
    // The runtime makes the system class loader by reflection through its public constructor.
    exports vreltest.loader;
}
