package realapp.spring.beans;

public interface Source {
    String name();
}
