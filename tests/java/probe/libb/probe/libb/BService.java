package probe.libb;

public final class BService implements probe.Service {
    @Override
    public String name() {
        return "b";
    }
}
