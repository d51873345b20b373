package vrelrt.loader.start;

import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandles;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.text.MessageFormat;
import java.util.MissingResourceException;
import java.util.ResourceBundle;
import vrelrt.loader.base.ExitCode;
import vrelrt.loader.base.LoaderFailure;

/**
 * The application's main class, loaded and checked as the java launcher
 * checks a jar's (sun.launcher.LauncherHelper): not initialised, a public
 * static void main(String[]), and when that fails the launcher's own message
 * (in the runtime's language where it lets the loader read its texts) and
 * exit code 1. Its main is called through a method handle, so no reflection
 * frames stand between the application and Boot.main.
 */
public final class MainClass {
    private static final String FX_APPLICATION = "javafx.application.Application";

    private final Class<?> type;
    private final Method main;

    private MainClass(Class<?> type, Method main) {
        this.type = type;
        this.main = main;
    }

    static MainClass load(ClassLoader loader, String name) throws LoaderFailure {
        String className = name.replace('/', '.');
        Class<?> type;
        try {
            type = Class.forName(className, false, loader);
        } catch (ClassNotFoundException | NoClassDefFoundError e) {
            throw launchError("java.launcher.cls.error1", className, e.getClass().getCanonicalName(), e.getMessage());
        } catch (LinkageError e) {
            throw launchError("java.launcher.cls.error6", className, e.getClass().getName() + ": " + e.getLocalizedMessage());
        }
        Method main;
        try {
            main = type.getMethod("main", String[].class);
        } catch (NoSuchMethodException e) {
            throw launchError("java.launcher.cls.error4", type.getName(), FX_APPLICATION);
        } catch (Throwable e) {
            throw launchError("java.launcher.cls.error7", type.getName(), e.getClass().getName(), e.getLocalizedMessage());
        }
        if (!Modifier.isStatic(main.getModifiers())) {
            throw launchError("java.launcher.cls.error2", "static", main.getDeclaringClass().getName());
        }
        if (main.getReturnType() != void.class) {
            throw launchError("java.launcher.cls.error3", main.getDeclaringClass().getName());
        }
        // java -jar runs a main of a class that is not public; the handle needs leave.
        main.setAccessible(true);
        return new MainClass(type, main);
    }

    /**
     * Runs the static initialiser, whose failure reads as when the runtime
     * starts a jar, then gives main as a handle: made once the class is
     * initialised, it is a plain static call.
     */
    public MethodHandle start() throws Throwable {
        try {
            Class.forName(type.getName(), true, type.getClassLoader());
        } catch (Throwable thrown) {
            throw LaunchTraces.fromInitialiser(thrown, type);
        }
        return MethodHandles.lookup().unreflect(main);
    }

    private static LoaderFailure launchError(String key, Object... arguments) {
        return new LoaderFailure(ExitCode.LAUNCH_ERROR, MessageFormat.format(launcherText(key), arguments));
    }

    /** The launcher's text, from its own resources where the runtime lets them be read. */
    private static String launcherText(String key) {
        try {
            return ResourceBundle.getBundle("sun.launcher.resources.launcher").getString(key);
        } catch (MissingResourceException | SecurityException | LinkageError e) {
            return englishText(key);
        }
    }

    private static String englishText(String key) {
        String suffix = key.substring(key.length() - 1);
        String define = " please define the main method as:\n   public static void main(String[] args)";
        switch (suffix) {
            case "1":
                return "Error: Could not find or load main class {0}\nCaused by: {1}: {2}";
            case "2":
                return "Error: Main method is not {0} in class {1}," + define;
            case "3":
                return "Error: Main method must return a value of type void in class {0}, please \n"
                        + "define the main method as:\n   public static void main(String[] args)";
            case "4":
                return "Error: Main method not found in class {0}," + define
                        + "\nor a JavaFX application class must extend {1}";
            case "6":
                return "Error: LinkageError occurred while loading main class {0}\n\t{1}";
            default:
                return "Error: Unable to initialize main class {0}\nCaused by: {1}: {2}";
        }
    }
}
