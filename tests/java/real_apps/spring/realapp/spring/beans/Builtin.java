package realapp.spring.beans;

import org.springframework.stereotype.Component;

@Component
public class Builtin implements Source {
    @Override
    public String name() {
        return "builtin";
    }
}
