package realapp.web;

import java.io.ByteArrayOutputStream;
import java.io.InputStream;
import java.net.HttpURLConnection;
import java.net.InetSocketAddress;
import java.net.URL;
import org.eclipse.jetty.server.Server;
import org.eclipse.jetty.server.ServerConnector;
import org.eclipse.jetty.server.handler.ResourceHandler;
import org.eclipse.jetty.util.resource.Resource;

/**
 * An embedded web server serving a folder of its class path, on a port of
 * the loopback address the system picks, asked for each path in turn.
 */
public final class Main {
    private Main() {
    }

    public static void main(String[] args) throws Exception {
        Resource site = Resource.newClassPathResource("/realapp/site");
        System.out.println("site: exists " + site.exists() + ", folder " + site.isDirectory() + ", holds "
                + java.util.Arrays.toString(site.list()));
        Server server = new Server(new InetSocketAddress("127.0.0.1", 0));
        ResourceHandler handler = new ResourceHandler();
        handler.setBaseResource(site);
        handler.setDirectoriesListed(true);
        handler.setWelcomeFiles(new String[] {"index.html"});
        server.setHandler(handler);
        server.start();
        try {
            int port = ((ServerConnector) server.getConnectors()[0]).getLocalPort();
            for (String path : args) {
                HttpURLConnection connection = (HttpURLConnection) new URL("http://127.0.0.1:" + port + path)
                        .openConnection();
                connection.setConnectTimeout(10000);
                connection.setReadTimeout(10000);
                int status = connection.getResponseCode();
                InputStream body = status < 400 ? connection.getInputStream() : connection.getErrorStream();
                System.out.println(path + ": " + status + " " + connection.getContentType() + " "
                        + connection.getHeaderField("Last-Modified") + "\n" + text(body).replace(String.valueOf(port), "PORT"));
            }
        } finally {
            server.stop();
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
