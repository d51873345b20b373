package relayapp;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;

/**
 * The end-to-end tests' application: prints a line on each stream, a resource
 * from its own archive, its arguments, the working directory and the
 * properties the runtime option variables set, then does what RELAY_APP_MODE
 * asks (stdin: read standard input to its end; echo: echo each input line at
 * once) and exits with RELAY_APP_EXIT.
 */
public final class RelayApp {
    private RelayApp() {
    }

    public static void main(String[] args) throws IOException {
        System.out.println("relay app on standard output");
        System.err.println("relay app on standard error");
        System.out.println("resource: " + resource("note.txt"));
        System.out.println("arguments: " + args.length);
        for (int i = 0; i < args.length; i++) {
            System.out.println("argument " + i + ": [" + args[i] + "]");
        }
        System.out.println("user.dir: " + System.getProperty("user.dir"));
        for (String name : new String[] {"relay.tool", "relay.underscore", "relay.jdk"}) {
            System.out.println(name + ": " + System.getProperty(name, "unset"));
        }
        System.out.flush();
        String mode = System.getenv("RELAY_APP_MODE");
        if ("stdin".equals(mode)) {
            long count = 0;
            while (System.in.read() != -1) {
                count++;
            }
            System.out.println("stdin: end of input after " + count + " byte(s)");
        } else if ("echo".equals(mode)) {
            StringBuilder line = new StringBuilder();
            for (int c; (c = System.in.read()) != -1; ) {
                if (c == '\n') {
                    System.out.println("echo: " + line);
                    System.out.flush();
                    line.setLength(0);
                } else {
                    line.append((char) c);
                }
            }
            System.out.println("echo: end of input");
        }
        String exit = System.getenv("RELAY_APP_EXIT");
        System.exit(exit == null ? 0 : Integer.parseInt(exit));
    }

    private static String resource(String name) throws IOException {
        try (InputStream in = RelayApp.class.getResourceAsStream(name)) {
            if (in == null) {
                return "missing";
            }
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] chunk = new byte[4096];
            for (int n; (n = in.read(chunk)) != -1; ) {
                out.write(chunk, 0, n);
            }
            return new String(out.toByteArray(), StandardCharsets.UTF_8).trim();
        }
    }
}
