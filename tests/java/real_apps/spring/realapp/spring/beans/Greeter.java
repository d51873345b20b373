package realapp.spring.beans;

import org.springframework.beans.factory.annotation.Autowired;
import org.springframework.stereotype.Service;

@Service
public class Greeter {
    private final Names names;

    @Autowired
    public Greeter(Names names) {
        this.names = names;
    }

    public String greet() {
        return "greeting " + names.all();
    }
}
