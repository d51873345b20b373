package sampleapp;

import java.io.IOException;

/**
 * A small application to pack and run: prints a line, its arguments and two
 * resources, then exits with the code asked for by SAMPLE_EXIT_CODE (or the
 * system property sample.exit.code), 0 by default. SAMPLE_THROW makes it end
 * with an uncaught exception instead.
 */
public final class SampleApp {
    private SampleApp() {
    }

    public static void main(String[] args) throws IOException {
        System.out.println("sample app started with " + args.length + " argument(s)");
        for (int i = 0; i < args.length; i++) {
            System.out.println("argument " + i + ": [" + args[i] + "]");
        }
        System.out.println("greeting: " + Resources.greeting());
        System.out.println("edition: " + Resources.edition());
        if (System.getenv("SAMPLE_THROW") != null) {
            throw new IllegalStateException("failure requested through SAMPLE_THROW");
        }
        int code = exitCode();
        // Returning (rather than System.exit(0)) is what most programs do.
        if (code != 0) {
            System.exit(code);
        }
    }

    private static int exitCode() {
        String value = System.getenv("SAMPLE_EXIT_CODE");
        if (value == null) {
            value = System.getProperty("sample.exit.code", "0");
        }
        return Integer.parseInt(value.trim());
    }
}
