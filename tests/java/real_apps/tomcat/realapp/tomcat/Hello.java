package realapp.tomcat;

import jakarta.servlet.http.HttpServlet;
import jakarta.servlet.http.HttpServletRequest;
import jakarta.servlet.http.HttpServletResponse;
import java.io.IOException;

/** The web application's servlet, which Tomcat loads by its class name through the web application's loader. */
public final class Hello extends HttpServlet {
    private static final long serialVersionUID = 1L;

    @Override
    protected void doGet(HttpServletRequest request, HttpServletResponse response) throws IOException {
        ClassLoader system = ClassLoader.getSystemClassLoader();
        ClassLoader web = request.getServletContext().getClassLoader();
        response.setContentType("text/plain");
        response.getWriter().println("hello from " + getClass().getName());
        response.getWriter().println("the web application's parent loader is the system class loader: "
                + (web.getParent() == system));
        response.getWriter().println("this servlet's loader is the system class loader: "
                + (getClass().getClassLoader() == system));
    }
}
