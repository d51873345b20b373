package probe.intruder;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;

/**
 * What someone who can write the shipment's folder would put beside the
 * archive: a provider of the probe's service, whose class, once the
 * application's loader defines it, runs with all that loader can see. It
 * leaves a mark where INTRUDER_MARKER says, so a test can tell it ran.
 */
public final class Intruder implements probe.Service {
    static {
        String marker = System.getenv("INTRUDER_MARKER");
        if (marker != null) {
            try {
                Files.write(Paths.get(marker), "ran".getBytes(StandardCharsets.US_ASCII));
            } catch (IOException e) {
                throw new IllegalStateException(e);
            }
        }
    }

    @Override
    public String name() {
        return "intruder";
    }
}
