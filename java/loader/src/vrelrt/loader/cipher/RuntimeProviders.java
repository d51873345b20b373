package vrelrt.loader.cipher;

import java.io.File;
import java.io.IOException;
import java.lang.reflect.Method;
import java.net.URISyntaxException;
import java.net.URL;
import java.security.CodeSource;
import java.security.Provider;
import java.security.Security;
import vrelrt.loader.base.JavaRelease;

/**
 * The runtime's own security providers, found by what they are rather than
 * by their place in the list java.security makes: a provider listed first
 * (a PKCS#11 token behind a logging module, say) would otherwise be handed
 * every key and every blob. A provider counts as the runtime's own when the
 * object the runtime has under the name is of the runtime's class for it,
 * defined where only the runtime defines it: by the boot loader in the
 * java.base module on Java 9 and later; on Java 8 by the boot loader from
 * the runtime's own classes (SUN), or by the extension loader from the
 * runtime's own jar in lib/ext (SunJCE). Anything else, or no such
 * provider, gives null: the loader then asks that provider for nothing.
 * A configuration that lists neither under its name or class has had it
 * removed or replaced, which the loader refuses ({@link #unlisted}).
 */
public final class RuntimeProviders {
    static final String SUN = "SUN";
    static final String SUN_JCE = "SunJCE";
    private static final String SUN_CLASS = "sun.security.provider.Sun";
    private static final String SUN_JCE_CLASS = "com.sun.crypto.provider.SunJCE";

    private RuntimeProviders() {
    }

    /**
     * The first of the runtime's own two providers its security
     * configuration does not list, read as the runtime reads the list
     * (security.provider.1, .2, ... up to the first number missing; an entry
     * names a provider or its class, then perhaps an argument); null when
     * both are listed. Reading the configuration loads no provider.
     */
    static String unlisted() {
        boolean sun = false;
        boolean sunJce = false;
        for (int i = 1; ; i++) {
            String entry = Security.getProperty("security.provider." + i);
            if (entry == null) {
                break;
            }
            String named = entry.trim().split("\\s+", 2)[0];
            sun |= named.equals(SUN) || named.equals(SUN_CLASS);
            sunJce |= named.equals(SUN_JCE) || named.equals(SUN_JCE_CLASS);
        }
        return !sun ? SUN : !sunJce ? SUN_JCE : null;
    }

    /** The runtime's SUN provider (digests, random sources, certificates), or null. */
    public static Provider sun() {
        return own(SUN, SUN_CLASS, null);
    }

    /** The runtime's SunJCE provider (ciphers and MACs), or null. */
    static Provider sunJce() {
        return own(SUN_JCE, SUN_JCE_CLASS, "sunjce_provider.jar");
    }

    /**
     * Looking a provider up by name loads every provider listed before it,
     * though none of them is asked for anything.
     */
    private static Provider own(String name, String className, String java8ExtensionJar) {
        Provider provider = Security.getProvider(name);
        if (provider == null || !provider.getClass().getName().equals(className)) {
            return null;
        }
        Class<?> type = provider.getClass();
        if (JavaRelease.feature(8) > 8) {
            return type.getClassLoader() == null && "java.base".equals(moduleName(type)) ? provider : null;
        }
        if (java8ExtensionJar == null) {
            return type.getClassLoader() == null ? provider : null;
        }
        ClassLoader extension = ClassLoader.getSystemClassLoader().getParent();
        File jar = new File(new File(new File(System.getProperty("java.home", ""), "lib"), "ext"), java8ExtensionJar);
        return type.getClassLoader() == extension && isFrom(type, jar) ? provider : null;
    }

    /** The name of the class's module; compiled for Java 8, so through reflection. */
    private static String moduleName(Class<?> type) {
        try {
            Object module = Class.class.getMethod("getModule").invoke(type);
            Method getName = module.getClass().getMethod("getName");
            return (String) getName.invoke(module);
        } catch (ReflectiveOperationException | RuntimeException e) {
            return null;
        }
    }

    private static boolean isFrom(Class<?> type, File jar) {
        CodeSource source = type.getProtectionDomain().getCodeSource();
        URL location = source == null ? null : source.getLocation();
        try {
            return location != null && new File(location.toURI()).getCanonicalFile().equals(jar.getCanonicalFile());
        } catch (URISyntaxException | IllegalArgumentException | IOException e) {
            return false;
        }
    }
}
