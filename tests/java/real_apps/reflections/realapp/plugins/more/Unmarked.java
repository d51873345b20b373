package realapp.plugins.more;

public class Unmarked extends Base {
    @Override
    public String run() {
        return "unmarked";
    }
}
