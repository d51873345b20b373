package realapp.spring.beans;

/** Found by the scan and left out: it carries no stereotype. */
public class NotAComponent implements Source {
    @Override
    public String name() {
        return "never";
    }
}
