package vrelrt.loader;

import java.net.URL;

/**
 * A jar the Class-Path names that was not there when the application was
 * packed. The runtime would look for it at every lookup and take whatever
 * stands there by then; the loader lists its URL as the runtime lists it
 * and finds nothing in it, so a jar put there later runs no code.
 */
final class MissingElement extends ClassPathElement {
    private final URL location;

    MissingElement(URL location) {
        this.location = location;
    }

    @Override
    Found find(String name) {
        return null;
    }

    @Override
    URL classPathUrl() {
        return location;
    }
}
