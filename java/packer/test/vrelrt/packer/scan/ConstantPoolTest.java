package vrelrt.packer.scan;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.awt.Font;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.util.Arrays;
import java.util.List;
import java.util.function.Supplier;
import java.util.stream.Stream;
import java.util.zip.ZipFile;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * What a class file's constant pool names, read from the classes below as
 * javac compiled them with this test: the member references and strings
 * the packer's checks look for, behind constants of every width and the
 * handles and call sites of a lambda.
 */
class ConstantPoolTest {
    static final class FontFromStream {
        static final long WIDE = 0x123456789abcL;
        static final double WIDER = 0.25;

        static Font make(InputStream in) throws Exception {
            return Font.createFont(Font.TRUETYPE_FONT + (int) (WIDE * WIDER), in);
        }
    }

    static final class FontFromFile {
        static Font make(File file) throws Exception {
            return Font.createFont(Font.TRUETYPE_FONT, file);
        }
    }

    static final class WalksAndOpens {
        static ZipFile open(List<String> names) throws IOException {
            Supplier<String> first = () -> names.get(0);
            System.out.println(WalksAndOpens.class.getProtectionDomain().getCodeSource());
            return names.size() > 1 ? new ZipFile(first.get()) : null;
        }
    }

    static final class HoldsTexts {
        static String jarText() {
            return "jar:file:/app.jar!/" + System.getProperty("java.class.path");
        }
    }

    private static byte[] classFile(Class<?> fixture) throws IOException {
        String name = fixture.getName();
        try (InputStream in = fixture.getResourceAsStream(name.substring(name.lastIndexOf('.') + 1) + ".class")) {
            assertNotNull(in, name);
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] buffer = new byte[4096];
            for (int n; (n = in.read(buffer)) != -1; ) {
                out.write(buffer, 0, n);
            }
            return out.toByteArray();
        }
    }

    static Stream<Arguments> references() {
        String fromStream = "java/awt/Font.createFont(ILjava/io/InputStream;)";
        return Stream.of(
                arguments("a font from a stream, after wide constants", FontFromStream.class, fromStream, true),
                arguments("a font from a file is not from a stream", FontFromFile.class, fromStream, false),
                arguments("a font from a file", FontFromFile.class, "java/awt/Font.createFont(ILjava/io/File;)", true),
                arguments("a method with its descriptor", FontFromFile.class,
                        "java/awt/Font.createFont(ILjava/io/File;)Ljava/awt/Font;", true),
                arguments("a constructor, behind a lambda's handles", WalksAndOpens.class,
                        "java/util/zip/ZipFile.<init>(", true),
                arguments("an interface method", WalksAndOpens.class, "java/util/List.size()I", true),
                arguments("a field", WalksAndOpens.class, "java/lang/System.outLjava/io/PrintStream;", true),
                arguments("a code source walked to", WalksAndOpens.class, "java/security/ProtectionDomain.getCodeSource(",
                        true),
                arguments("a member the class never names", WalksAndOpens.class, "java/util/jar/JarFile.<init>(",
                        false),
                arguments("a string is no member", HoldsTexts.class, "jar:", false));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("references")
    void refersTo(String name, Class<?> fixture, String prefix, boolean refers) throws IOException {
        assertEquals(refers, ConstantPool.read(classFile(fixture)).refersTo("no/Such.member", prefix), name);
    }

    static Stream<Arguments> strings() {
        return Stream.of(
                arguments("a jar: URL's text", HoldsTexts.class, "jar:", true),
                arguments("the class path's property", HoldsTexts.class, "java.class.path", true),
                arguments("a class name is no string", HoldsTexts.class, "java/lang/System", false),
                arguments("a member's name is no string", FontFromStream.class, "createFont", false));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("strings")
    void holdsString(String name, Class<?> fixture, String prefix, boolean holds) throws IOException {
        assertEquals(holds, ConstantPool.read(classFile(fixture)).holdsString(prefix), name);
    }

    static Stream<Arguments> notClassFiles() throws IOException {
        byte[] unknownTag = ByteBuffer.allocate(11).putInt(0xCAFEBABE).putInt(52).putShort((short) 2).put((byte) 99)
                .array();
        return Stream.of(
                arguments("a zip's bytes", new byte[] {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}),
                arguments("a constant of an unknown kind", unknownTag));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("notClassFiles")
    void notAClassFile(String name, byte[] bytes) throws IOException {
        assertNull(ConstantPool.read(bytes), name);
    }

    static Stream<Arguments> cuts() {
        return Stream.of(arguments("empty", 0), arguments("in the magic", 2), arguments("in the version", 6),
                arguments("in the pool", 40));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cuts")
    void cutShort(String name, int length) throws IOException {
        byte[] cut = Arrays.copyOf(classFile(WalksAndOpens.class), length);
        assertThrows(IOException.class, () -> ConstantPool.read(cut), name);
    }
}
