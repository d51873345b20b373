// A plain jar that records one event of its own with the flight recorder,
// which rewrites the event's class as it registers it.
public final class Recorder {
    static final class Tick extends jdk.jfr.Event {
    }

    public static void main(String[] args) throws Exception {
        try (jdk.jfr.Recording recording = new jdk.jfr.Recording()) {
            recording.start();
            new Tick().commit();
        }
    }
}
