package realapp.tomcat;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.InputStream;
import java.net.HttpURLConnection;
import java.net.URL;
import java.util.logging.ConsoleHandler;
import java.util.logging.Formatter;
import java.util.logging.Level;
import java.util.logging.LogRecord;
import java.util.logging.Logger;
import org.apache.catalina.Context;
import org.apache.catalina.connector.Connector;
import org.apache.catalina.startup.Tomcat;

/**
 * An embedded Tomcat on a port of the loopback address the system picks,
 * with one web application whose servlet is named by its class: the web
 * application's loader finds it through its parent, which embedded Tomcat
 * makes the system class loader. Each path is asked in turn.
 */
public final class Main {
    /** Tomcat's start-up lines are left out, its warnings and errors kept. */
    private static final Logger TOMCAT = Logger.getLogger("org.apache");

    private Main() {
    }

    public static void main(String[] args) throws Exception {
        TOMCAT.setLevel(Level.WARNING);
        // A console handler of its own: Tomcat's logging gives the runtime's own its formatter back.
        ConsoleHandler console = new ConsoleHandler();
        console.setFormatter(new TimelessFormatter());
        TOMCAT.addHandler(console);
        TOMCAT.setUseParentHandlers(false);
        Tomcat tomcat = new Tomcat();
        tomcat.setBaseDir(new File("tomcat").getAbsolutePath());
        Connector connector = new Connector();
        connector.setPort(0);
        connector.setProperty("address", "127.0.0.1");
        tomcat.setConnector(connector);
        Context context = tomcat.addContext("", new File(".").getAbsolutePath());
        Tomcat.addServlet(context, "hello", "realapp.tomcat.Hello");
        context.addServletMappingDecoded("/hello", "hello");
        tomcat.start();
        try {
            int port = connector.getLocalPort();
            for (String path : args) {
                HttpURLConnection connection = (HttpURLConnection) new URL("http://127.0.0.1:" + port + path)
                        .openConnection();
                connection.setConnectTimeout(10000);
                connection.setReadTimeout(10000);
                int status = connection.getResponseCode();
                InputStream body = status < 400 ? connection.getInputStream() : connection.getErrorStream();
                System.out.println(path + ": " + status + "\n" + text(body));
            }
        } finally {
            tomcat.stop();
            tomcat.destroy();
        }
    }

    /** Tomcat's log lines without the time of each. */
    private static final class TimelessFormatter extends Formatter {
        @Override
        public String format(LogRecord record) {
            return record.getLevel() + " " + record.getLoggerName() + ": " + formatMessage(record)
                    + (record.getThrown() == null ? "" : " (" + record.getThrown() + ")") + System.lineSeparator();
        }
    }

    private static String text(InputStream in) throws Exception {
        if (in == null) {
            return "";
        }
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] chunk = new byte[4096];
        for (int n; (n = in.read(chunk)) != -1; ) {
            out.write(chunk, 0, n);
        }
        in.close();
        return out.toString("UTF-8");
    }
}
