package realapp.spring.beans.more;

import java.io.IOException;
import java.util.Properties;
import org.springframework.stereotype.Component;

/** In a sub-package, reading its setting through the class loader. */
@Component("fromFile")
public class FromFile implements realapp.spring.beans.Source {
    @Override
    public String name() {
        Properties settings = new Properties();
        try {
            settings.load(FromFile.class.getResourceAsStream("/realapp/spring/conf/app.properties"));
        } catch (IOException e) {
            return e.toString();
        }
        return settings.getProperty("name");
    }
}
