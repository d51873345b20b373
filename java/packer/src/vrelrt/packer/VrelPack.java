package vrelrt.packer;

import java.io.PrintStream;
import java.util.ArrayList;
import java.util.List;
import vrelrt.packer.options.OptionTable;

/**
 * vrel-pack.jar as a library, for a build tool's plugin: the command line's
 * options as a list of words, exactly as {@code java -jar vrel-pack.jar}
 * takes them, so every option the jar has is there without a method of its
 * own. What the jar prints goes to out (results) and err (its
 * {@code packer: ...} lines), and where it would exit the call returns: 0
 * for a shipment made or an action done, 2 for options it refuses, 1 for an
 * input or output it cannot use. It never ends the caller's process, and
 * leaves every folder as it was unless it returns 0.
 */
public final class VrelPack {
    private VrelPack() {
    }

    public static int run(List<String> options, PrintStream out, PrintStream err) {
        return Command.execute(new ArrayList<String>(options), OptionTable.Mode.SHIPMENT, out, err);
    }
}
