package realapp.plugins;

public interface Plugin {
    String run();
}
