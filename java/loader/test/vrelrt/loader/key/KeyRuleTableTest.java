package vrelrt.loader.key;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import vrelrt.loader.base.Facts;

/**
 * Every case of tests/key_rules.txt, the one table of what the four key
 * fields may hold, through CipherSettings.fromLines, which both the packer
 * and the loader read their fields with. The notation is the table's own
 * (its first lines): \xHH a byte, \\ a backslash, "" the empty field, and
 * {TEXT*N} TEXT N times, N being max or max/2 of the record's password
 * capacity (facts.txt).
 */
class KeyRuleTableTest {
    private static final int MAX = Facts.RECORD_PASSWORD;
    private static final Pattern REPEATED = Pattern.compile("\\{(.+?)\\*(max|max/2)\\}");
    private static final Pattern ESCAPE = Pattern.compile("\\\\(x[0-9a-fA-F]{2}|\\\\)");

    static Stream<Arguments> rules() throws IOException {
        String root = System.getProperty("vrel.source.root");
        assertNotNull(root, "vrel.source.root names the source tree (tests/java/run_unit.sh sets it)");
        Path table = Paths.get(root, "tests", "key_rules.txt");
        List<Arguments> rules = new ArrayList<Arguments>();
        for (String line : new String(Files.readAllBytes(table), StandardCharsets.UTF_8).split("\n", -1)) {
            if (line.isEmpty() || line.startsWith("#")) {
                continue;
            }
            String[] columns = line.split("\t", -1);
            assertEquals(6, columns.length, "a row of " + table + " has six columns: " + line);
            List<byte[]> fields = new ArrayList<byte[]>();
            for (int i = 1; i <= 4; i++) {
                fields.add(field(columns[i]));
            }
            String verdict = columns[5].equals("ok") ? null : columns[5].replace("{max}", Integer.toString(MAX));
            rules.add(arguments(columns[0], fields, verdict));
        }
        return rules.stream();
    }

    /** A field's bytes from the table's notation. */
    static byte[] field(String text) {
        if (text.equals("\"\"")) {
            return new byte[0];
        }
        StringBuffer expanded = new StringBuffer();
        Matcher repeated = REPEATED.matcher(text);
        while (repeated.find()) {
            int count = repeated.group(2).equals("max") ? MAX : MAX / 2;
            StringBuilder times = new StringBuilder();
            for (int i = 0; i < count; i++) {
                times.append(repeated.group(1));
            }
            repeated.appendReplacement(expanded, Matcher.quoteReplacement(times.toString()));
        }
        repeated.appendTail(expanded);

        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        Matcher escape = ESCAPE.matcher(expanded);
        int at = 0;
        while (escape.find()) {
            byte[] before = expanded.substring(at, escape.start()).getBytes(StandardCharsets.UTF_8);
            bytes.write(before, 0, before.length);
            String escaped = escape.group(1);
            bytes.write(escaped.equals("\\") ? '\\' : Integer.parseInt(escaped.substring(1), 16));
            at = escape.end();
        }
        byte[] rest = expanded.substring(at).getBytes(StandardCharsets.UTF_8);
        bytes.write(rest, 0, rest.length);
        return bytes.toByteArray();
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("rules")
    void rule(String name, List<byte[]> fields, String verdict) throws Exception {
        if (verdict != null) {
            KeyRule.InvalidField refused = assertThrows(KeyRule.InvalidField.class,
                    () -> CipherSettings.fromLines(fields), name);
            assertEquals(verdict, refused.getMessage(), name);
            return;
        }
        CipherSettings settings = CipherSettings.fromLines(fields);
        String transformation = new String(fields.get(0), StandardCharsets.US_ASCII);
        assertEquals(transformation, settings.transformation, name);
        assertEquals(Integer.parseInt(new String(fields.get(1), StandardCharsets.US_ASCII)), settings.keyBits, name);
        assertEquals(Integer.parseInt(new String(fields.get(2), StandardCharsets.US_ASCII)), settings.ivBits, name);
        assertArrayEquals(new String(fields.get(3), StandardCharsets.UTF_8).toCharArray(), settings.password(),
                name + ": the password, decoded");
        assertEquals(settings.ivBits / 8, settings.ivBytes(), name);
        settings.forgetPassword();
        assertArrayEquals(new char[settings.password().length], settings.password(), name + ": forgotten");
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("fieldCounts")
    void fourFieldsExactly(String name, int count) {
        List<byte[]> fields = new ArrayList<byte[]>(Arrays.asList(field("AES/GCM/NoPadding"), field("256"),
                field("96"), field("Tbl-pass-1")));
        while (fields.size() > count) {
            fields.remove(fields.size() - 1);
        }
        while (fields.size() < count) {
            fields.add(field("more"));
        }
        KeyRule.InvalidField refused = assertThrows(KeyRule.InvalidField.class, () -> CipherSettings.fromLines(fields),
                name);
        assertEquals("has " + count + " lines, expected 4", refused.getMessage(), name);
    }

    static Stream<Arguments> fieldCounts() {
        return Stream.of(arguments("none", 0), arguments("three", 3), arguments("five", 5));
    }
}
