package mediaapp;

import java.net.URL;
import java.util.Collections;
import java.util.List;

/**
 * Looks up the service file of ImageIO's image readers through its own
 * class loader, as ImageIO's registry does, without ImageIO: on a runtime
 * without java.desktop too.
 */
public final class PluginLookup {
    private PluginLookup() {
    }

    public static void main(String[] args) throws Exception {
        List<URL> found = Collections.list(PluginLookup.class.getClassLoader()
                .getResources("META-INF/services/javax.imageio.spi.ImageReaderSpi"));
        System.out.println("image reader services: " + found.size());
        System.out.println("java.desktop: " + (ModuleLayer.boot().findModule("java.desktop").isPresent()));
    }
}
