package probe;

public final class MainService implements Service {
    @Override
    public String name() {
        return "main";
    }
}
