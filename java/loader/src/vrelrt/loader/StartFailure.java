package vrelrt.loader;

import java.util.Collections;
import java.util.IdentityHashMap;
import java.util.Set;

/**
 * What the runtime's own code throws while the loader starts, before the
 * application's main, said in one line: most often a start option that the
 * runtime reads only then holds what it cannot take (a class it cannot load,
 * a number it cannot parse). The line names the classes of what was thrown,
 * never their messages, which may repeat the option's value.
 */
final class StartFailure {
    /** Enough to reach the first cause of any chain the runtime makes; a longer one is cut. */
    private static final int MOST_CAUSES = 8;

    private StartFailure() {
    }

    static LoaderFailure of(Throwable thrown) {
        return new LoaderFailure(ExitCode.RUNTIME_FAILED,
                "the Java runtime failed in its own code before the application started (" + described(thrown) + ")");
    }

    /** The class of what was thrown, then of each cause under it: "a, from b, from c". */
    static String described(Throwable thrown) {
        StringBuilder text = new StringBuilder(thrown.getClass().getName());
        Set<Throwable> seen = Collections.newSetFromMap(new IdentityHashMap<Throwable, Boolean>());
        seen.add(thrown);
        Throwable cause = thrown.getCause();
        for (int i = 0; cause != null && i < MOST_CAUSES && seen.add(cause); i++) {
            text.append(", from ").append(cause.getClass().getName());
            cause = cause.getCause();
        }
        return text.toString();
    }
}
