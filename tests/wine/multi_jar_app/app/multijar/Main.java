package multijar;

import java.util.ServiceLoader;
import multijar.lib.Greeting;

/**
 * The main jar of an application whose Class-Path names a library jar:
 * prints what it finds there, by class, by resource and by service.
 */
public final class Main {
    private Main() {
    }

    public static void main(String[] args) throws Exception {
        System.out.println("greeting: " + Greeting.text());
        System.out.println("library title: " + Greeting.class.getPackage().getImplementationTitle());
        String location = Greeting.class.getProtectionDomain().getCodeSource().getLocation().getPath();
        System.out.println("library from: " + location.substring(location.lastIndexOf('/') + 1));
        for (Runnable service : ServiceLoader.load(Runnable.class)) {
            service.run();
        }
        System.out.println("resource through its URL: " + Greeting.fromUrl());
    }
}
