package realapp.plugins.more;

@realapp.plugins.Marked
public class Counter extends Base {
    @Override
    public String run() {
        return "three";
    }
}
