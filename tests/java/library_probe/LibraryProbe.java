import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import vrelrt.packer.VrelPack;

/**
 * Calls vrel-pack.jar's library entry as a build tool's plugin would, for
 * runs given as options separated by "::", one after another or all at once
 * on threads of their own ("sequential" or "parallel" first). Prints each
 * run's exit code and what it printed to the streams it was handed, then
 * "probe went on": a run that ended the process would leave that line out.
 */
public final class LibraryProbe {
    private LibraryProbe() {
    }

    public static void main(String[] args) throws Exception {
        List<List<String>> runs = new ArrayList<>();
        runs.add(new ArrayList<>());
        for (String word : Arrays.asList(args).subList(1, args.length)) {
            if (word.equals("::")) {
                runs.add(new ArrayList<>());
            } else {
                runs.get(runs.size() - 1).add(word);
            }
        }
        String[] results = new String[runs.size()];
        List<Thread> threads = new ArrayList<>();
        for (int i = 0; i < runs.size(); i++) {
            int index = i;
            Thread thread = new Thread(() -> results[index] = run(runs.get(index)));
            threads.add(thread);
            thread.start();
            if (args[0].equals("sequential")) {
                thread.join();
            }
        }
        for (Thread thread : threads) {
            thread.join();
        }
        for (String result : results) {
            System.out.print(result);
        }
        System.out.println("probe went on");
    }

    private static String run(List<String> options) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        ByteArrayOutputStream err = new ByteArrayOutputStream();
        int code = VrelPack.run(options, new PrintStream(out, true), new PrintStream(err, true));
        StringBuilder result = new StringBuilder("run exit " + code + "\n");
        for (String line : new String(out.toByteArray(), StandardCharsets.UTF_8).split("\n")) {
            result.append(line.isEmpty() ? "" : "out " + line + "\n");
        }
        for (String line : new String(err.toByteArray(), StandardCharsets.UTF_8).split("\n")) {
            result.append(line.isEmpty() ? "" : "err " + line + "\n");
        }
        return result.toString();
    }
}
