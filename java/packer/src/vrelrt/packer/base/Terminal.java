package vrelrt.packer.base;

import java.io.Console;
import java.lang.reflect.Method;

/**
 * Whether someone watches the packer on a terminal, which is when a
 * progress line is worth its carriage returns: a build log would keep each
 * of them. Java cannot ask about standard error itself. Before Java 22,
 * System.console() is there when standard input and output are a terminal,
 * as they are, with standard error, when a person runs the packer; Java 22
 * and later give a console even when the streams are redirected, and say
 * whether it is a terminal with Console.isTerminal(), which this jar, built
 * for Java 8, calls by name.
 */
final class Terminal {
    private static Boolean attached;

    private Terminal() {
    }

    static synchronized boolean attached() {
        if (attached == null) {
            attached = check();
        }
        return attached;
    }

    private static boolean check() {
        Console console = System.console();
        if (console == null) {
            return false;
        }
        try {
            Method isTerminal = Console.class.getMethod("isTerminal");
            return Boolean.TRUE.equals(isTerminal.invoke(console));
        } catch (NoSuchMethodException e) {
            // Before Java 22, a console is there only on a terminal.
            return true;
        } catch (ReflectiveOperationException | RuntimeException e) {
            return false;
        }
    }
}
