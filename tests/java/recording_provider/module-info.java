/** A provider for a runtime linked by a test, put first in its java.security. */
module vreltest.recorder {
    // The runtime's provider list makes a provider listed by its class name by reflection.
    exports vreltest.recorder;
}
