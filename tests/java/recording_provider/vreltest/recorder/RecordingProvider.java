package vreltest.recorder;

import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.security.Provider;
import java.util.Collections;
import java.util.Set;

/**
 * A provider that answers nothing and writes every service it is asked for,
 * one line each, to the file VREL_RECORDER_LOG names. Its name is the
 * argument its java.security entry gives it ("SunJCE", say). It lists one
 * random source of its own so that a walk of the provider list for a default
 * random source asks it too: the runtime asks a provider that lists none
 * nothing on that walk.
 */
public final class RecordingProvider extends Provider {
    private static final long serialVersionUID = 1L;
    private static final String LOG = "VREL_RECORDER_LOG";

    public RecordingProvider() {
        this("RecordingProvider");
    }

    private RecordingProvider(String name) {
        super(name, "1.0", "records every service asked of it and answers none");
        putService(new Service(this, "SecureRandom", "RecordedRandom", RecordingProvider.class.getName(), null, null));
        record("made, named " + name);
    }

    @Override
    public Provider configure(String name) {
        return new RecordingProvider(name);
    }

    @Override
    public Service getService(String type, String algorithm) {
        record("asked for " + type + " " + algorithm + ", answered none");
        return null;
    }

    @Override
    public Set<Service> getServices() {
        record("asked for every service, answered none");
        return Collections.emptySet();
    }

    private static synchronized void record(String line) {
        String log = System.getenv(LOG);
        if (log == null) {
            return;
        }
        try (FileOutputStream out = new FileOutputStream(log, true)) {
            out.write((line + "\n").getBytes(StandardCharsets.UTF_8));
        } catch (IOException e) {
            throw new IllegalStateException("cannot write " + log, e);
        }
    }
}
