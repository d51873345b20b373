package realapp.plugins;

@Marked
public class Hello implements Plugin {
    @Override
    public String run() {
        return "hello";
    }
}
