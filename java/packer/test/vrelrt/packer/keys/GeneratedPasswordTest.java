package vrelrt.packer.keys;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.nio.charset.StandardCharsets;
import java.security.SecureRandom;
import java.util.Arrays;
import java.util.function.UnaryOperator;
import java.util.stream.Stream;
import org.junit.jupiter.api.RepeatedTest;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The password --new-key-file writes is known again by its check, which
 * decides that its archive derives with one iteration; a password that
 * differs from one in any way is not.
 */
class GeneratedPasswordTest {
    private static char[] made() {
        return new String(GeneratedPassword.make(new SecureRandom()), StandardCharsets.US_ASCII).toCharArray();
    }

    @RepeatedTest(5)
    void aPasswordItMadeIsKnown() {
        char[] password = made();
        assertEquals(GeneratedPassword.LENGTH, password.length);
        assertTrue(new String(password).matches("[A-Za-z0-9_-]{43}"), "base64url");
        assertTrue(GeneratedPassword.isGenerated(password));
    }

    private static char[] changedAt(char[] password, int at) {
        char[] changed = password.clone();
        changed[at] = changed[at] == 'A' ? 'B' : 'A';
        return changed;
    }

    static Stream<Arguments> others() {
        return Stream.of(
                arguments("its first character changed", (UnaryOperator<char[]>) p -> changedAt(p, 0)),
                arguments("the last of its random part changed", (UnaryOperator<char[]>) p -> changedAt(p, 35)),
                arguments("the first of its check changed", (UnaryOperator<char[]>) p -> changedAt(p, 36)),
                arguments("its last character changed", (UnaryOperator<char[]>) p -> changedAt(p, 42)),
                arguments("a character short", (UnaryOperator<char[]>) p -> Arrays.copyOf(p, 42)),
                arguments("a character over", (UnaryOperator<char[]>) p -> Arrays.copyOf(p, 44)),
                arguments("a character of base64's other alphabet", (UnaryOperator<char[]>) p -> {
                    char[] changed = p.clone();
                    changed[1] = '+';
                    return changed;
                }),
                arguments("a password a person chose", (UnaryOperator<char[]>) p -> "Tbl-pass-1".toCharArray()),
                arguments("43 of one letter", (UnaryOperator<char[]>) p -> {
                    char[] same = new char[GeneratedPassword.LENGTH];
                    Arrays.fill(same, 'A');
                    return same;
                }));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("others")
    void anyOtherIsNot(String name, UnaryOperator<char[]> change) {
        assertFalse(GeneratedPassword.isGenerated(change.apply(made())), name);
    }
}
