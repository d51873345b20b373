package realapp.plugins;

import java.util.Set;
import java.util.TreeSet;
import org.reflections.Reflections;

/** A plugin host that finds its plugins by scanning a package: the subtypes of its interface, the marked types. */
public final class Main {
    private Main() {
    }

    public static void main(String[] args) throws Exception {
        Reflections reflections = new Reflections("realapp.plugins");
        System.out.println("plugins: " + names(reflections.getSubTypesOf(Plugin.class)));
        System.out.println("marked: " + names(reflections.getTypesAnnotatedWith(Marked.class)));
        for (Class<? extends Plugin> type : new TreeSet<Class<? extends Plugin>>(
                (a, b) -> a.getName().compareTo(b.getName())) {{ addAll(reflections.getSubTypesOf(Plugin.class)); }}) {
            if (!type.isInterface() && !java.lang.reflect.Modifier.isAbstract(type.getModifiers())) {
                System.out.println(type.getSimpleName() + " says " + type.getConstructor().newInstance().run());
            }
        }
    }

    private static Set<String> names(Set<? extends Class<?>> types) {
        Set<String> names = new TreeSet<String>();
        for (Class<?> type : types) {
            names.add(type.getName());
        }
        return names;
    }
}
