package probe;

import java.io.File;
import java.net.URL;

/** Finds its jar file in the text of a resource URL, as some launchers find their install folder. */
final class JarUrlText {
    private JarUrlText() {
    }

    static File ownJar() {
        URL url = JarUrlText.class.getResource("JarUrlText.class");
        String text = url.toString();
        return text.startsWith("jar:file:") ? new File(text.substring("jar:file:".length(), text.indexOf("!/"))) : null;
    }
}
