package probe.liba;

public final class AService implements probe.Service {
    @Override
    public String name() {
        return "a";
    }
}
