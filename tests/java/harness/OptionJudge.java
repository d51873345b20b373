// Asks the loader's guard about start options, read one a line from
// standard input, and prints a line for each:
//   (no argument)  the guard's refusal, or an empty line where it admits it;
//   admitting      the rows and kinds of its table that admit it, separated
//                  by tabs (a row by its text, a kind by "kind: " and its
//                  reason), or an empty line.
// Two more read nothing and print a line for each of:
//   rows           the table's rows and kinds that admit;
//   watched        the flags the guard reads in effect, which no kind may admit.
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.lang.reflect.Array;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

public final class OptionJudge {
    private static final String PACKAGE = "vrelrt.loader.guard.";

    public static void main(String[] args) throws Exception {
        String mode = args.length == 0 ? "refusal" : args[0];
        if (mode.equals("rows")) {
            for (Admitting each : admitting()) {
                System.out.println(each.name);
            }
            return;
        }
        if (mode.equals("watched")) {
            for (Object expected : array(PACKAGE + "WatchedFlags", "EXPECTED")) {
                System.out.println(field(expected, "flag"));
            }
            return;
        }
        Method refusal = method(PACKAGE + "AdmittedOptions", "refusal", String.class);
        List<Admitting> admitting = admitting();
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        for (String option = in.readLine(); option != null; option = in.readLine()) {
            if (mode.equals("admitting")) {
                List<String> names = new ArrayList<>();
                for (Admitting each : admitting) {
                    if (each.test.admits(option)) {
                        names.add(each.name);
                    }
                }
                System.out.println(String.join("\t", names));
            } else {
                Object said = refusal.invoke(null, option);
                System.out.println(said == null ? "" : said);
            }
        }
    }

    private interface Admits {
        boolean admits(String option) throws Exception;
    }

    /** A row or a kind of the table that admits, by its name. */
    private static final class Admitting {
        final String name;
        final Admits test;

        Admitting(Object name, Admits test) {
            this.name = (String) name;
            this.test = test;
        }
    }

    /** Each row and kind that admits: options, properties, flags by kind. */
    private static List<Admitting> admitting() throws Exception {
        List<Admitting> all = new ArrayList<>();
        String table = PACKAGE + "AdmittedOptions";
        Method rowAdmits = method(table, "admits", Class.forName(table + "$Row"), String.class);
        for (Object row : array(table, "ADMITTED")) {
            all.add(new Admitting(field(row, "text"), option -> (Boolean) rowAdmits.invoke(null, row, option)));
        }
        for (Object row : array(table, "ADMITTED_PROPERTIES")) {
            String property = "-D" + field(row, "text");
            all.add(new Admitting(property, option -> option.equals(property) || option.startsWith(property + "=")));
        }
        String kinds = PACKAGE + "TuningFlags";
        Method kindAdmits = method(kinds, "admits", Class.forName(kinds + "$Kind"), String.class);
        for (Object kind : array(kinds, "KINDS")) {
            all.add(new Admitting("kind: " + field(kind, "reason"),
                    option -> (Boolean) kindAdmits.invoke(null, kind, option)));
        }
        return all;
    }

    private static Method method(String className, String name, Class<?>... parameters) throws Exception {
        Method method = Class.forName(className).getDeclaredMethod(name, parameters);
        method.setAccessible(true);
        return method;
    }

    private static Object[] array(String className, String name) throws Exception {
        Field field = Class.forName(className).getDeclaredField(name);
        field.setAccessible(true);
        Object value = field.get(null);
        Object[] items = new Object[Array.getLength(value)];
        for (int i = 0; i < items.length; i++) {
            items[i] = Array.get(value, i);
        }
        return items;
    }

    private static Object field(Object owner, String name) throws Exception {
        Field field = owner.getClass().getDeclaredField(name);
        field.setAccessible(true);
        return field.get(owner);
    }
}
