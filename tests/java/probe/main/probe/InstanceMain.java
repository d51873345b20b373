package probe;

/** A main class whose main is not static, which java -jar refuses. */
public final class InstanceMain {
    public void main(String[] args) {
    }
}
