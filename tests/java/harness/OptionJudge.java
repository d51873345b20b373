// Reads one start option a line from standard input and prints, a line
// each, what the loader's guard says of it: its refusal, or an empty line
// where it is admitted.
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.lang.reflect.Method;
import java.nio.charset.StandardCharsets;

public final class OptionJudge {
    public static void main(String[] args) throws Exception {
        Method refusal = Class.forName("vrelrt.loader.guard.AdmittedOptions").getDeclaredMethod("refusal", String.class);
        refusal.setAccessible(true);
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        for (String option = in.readLine(); option != null; option = in.readLine()) {
            Object said = refusal.invoke(null, option);
            System.out.println(said == null ? "" : said);
        }
    }
}
