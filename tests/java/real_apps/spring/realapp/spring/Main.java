package realapp.spring;

import java.util.Arrays;
import java.util.logging.Level;
import java.util.logging.Logger;
import org.springframework.context.annotation.AnnotationConfigApplicationContext;
import org.springframework.core.io.Resource;
import org.springframework.core.io.support.PathMatchingResourcePatternResolver;

/** A vendor's start of a Spring application: its components found by scanning a package, its settings by pattern. */
public final class Main {
    private Main() {
    }

    public static void main(String[] args) throws Exception {
        // Spring's start-up messages carry times; warnings and errors still show.
        Logger.getLogger("").setLevel(Level.WARNING);
        AnnotationConfigApplicationContext context = new AnnotationConfigApplicationContext("realapp.spring.beans");
        String[] names = context.getBeanDefinitionNames();
        for (String name : names) {
            if (!name.startsWith("org.springframework.")) {
                System.out.println("bean " + name + ": " + context.getType(name).getName());
            }
        }
        System.out.println(context.getBean(realapp.spring.beans.Greeter.class).greet());
        PathMatchingResourcePatternResolver resolver = new PathMatchingResourcePatternResolver();
        for (String pattern : args) {
            Resource[] found = resolver.getResources(pattern);
            Arrays.sort(found, (a, b) -> where(a).compareTo(where(b)));
            System.out.println(pattern + ": " + found.length);
            for (Resource resource : found) {
                System.out.println("  " + where(resource) + " (" + resource.contentLength() + " bytes)");
            }
        }
        context.close();
    }

    /** A resource's URL from the jar's folder on, which is all that differs between two shipments. */
    private static String where(Resource resource) {
        try {
            String url = resource.getURL().toString();
            String home = Main.class.getProtectionDomain().getCodeSource().getLocation().toString();
            return url.replace(home.substring(0, home.lastIndexOf('/') + 1), "HOME/");
        } catch (java.io.IOException e) {
            return e.toString();
        }
    }
}
