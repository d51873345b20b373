package realapp.spring.beans;

import java.util.List;
import java.util.stream.Collectors;
import org.springframework.beans.factory.annotation.Autowired;
import org.springframework.stereotype.Component;

@Component
public class Names {
    @Autowired
    private List<Source> sources;

    public String all() {
        return sources.stream().map(Source::name).sorted().collect(Collectors.toList()).toString();
    }
}
