package vrelrt.packer.summary;

import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import vrelrt.packer.base.Digests;
import vrelrt.packer.base.FileFacts;
import vrelrt.packer.base.PackerBuild;
import vrelrt.packer.staging.Outcome;

/**
 * What a run wrote, as JSON for a build pipeline (--summary): the packer
 * and its build, the output folder, each file with its size and digests,
 * what it replaced and removed, and the warnings. Written by hand, as the
 * packer needs nothing but the JDK, and Java 8's has no JSON.
 */
public final class RunSummary {
    private RunSummary() {
    }

    public static String json(String jar, int archiveFormat, Outcome outcome, List<String> warnings) {
        StringBuilder json = new StringBuilder("{\n");
        field(json, "packer", string(jar));
        field(json, "version", string(PackerBuild.VERSION));
        field(json, "compiler", PackerBuild.compiler() == null ? "null" : string(PackerBuild.compiler()));
        field(json, "archiveFormat", Integer.toString(archiveFormat));
        field(json, "folder", string(outcome.folder.toString()));
        StringBuilder files = new StringBuilder("[");
        for (Map.Entry<Path, FileFacts> file : outcome.written.entrySet()) {
            FileFacts facts = file.getValue();
            files.append(files.length() == 1 ? "\n" : ",\n").append("    {\"name\": ")
                    .append(string(outcome.name(file.getKey()))).append(", \"size\": ").append(facts.size)
                    .append(", \"md5\": ").append(string(Digests.hex(facts.md5)))
                    .append(", \"sha1\": ").append(string(Digests.hex(facts.sha1)))
                    .append(", \"sha256\": ").append(string(Digests.hex(facts.sha256))).append('}');
        }
        field(json, "files", files.append(files.length() == 1 ? "]" : "\n  ]").toString());
        StringBuilder replaced = new StringBuilder();
        for (Path file : outcome.replaced) {
            replaced.append(replaced.length() == 0 ? "" : ", ").append(string(outcome.name(file)));
        }
        field(json, "replaced", "[" + replaced + "]");
        field(json, "removed", list(outcome.removed));
        json.append("  \"warnings\": ").append(list(warnings)).append("\n}\n");
        return json.toString();
    }

    private static void field(StringBuilder json, String name, String value) {
        json.append("  ").append(string(name)).append(": ").append(value).append(",\n");
    }

    private static String list(List<String> texts) {
        StringBuilder list = new StringBuilder("[");
        for (String text : texts) {
            list.append(list.length() == 1 ? "" : ", ").append(string(text));
        }
        return list.append(']').toString();
    }

    /** A JSON string: quotes, backslashes and control characters escaped, the rest as it is (UTF-8). */
    static String string(String text) {
        StringBuilder quoted = new StringBuilder("\"");
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c == '"' || c == '\\') {
                quoted.append('\\').append(c);
            } else if (c == '\n') {
                quoted.append("\\n");
            } else if (c < 0x20 || c == 0x2028 || c == 0x2029) {
                quoted.append(String.format("\\u%04x", (int) c));
            } else {
                quoted.append(c);
            }
        }
        return quoted.append('"').toString();
    }
}
