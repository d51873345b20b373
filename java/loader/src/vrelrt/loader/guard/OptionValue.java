package vrelrt.loader.guard;

/**
 * The values the loader admits in a start option, written as the runtime
 * reads them: plain digits, so that no sign, hexadecimal or expression needs
 * judging.
 */
final class OptionValue {
    private OptionValue() {
    }

    /** Digits and at most one unit of k, m, g or t, in either case. */
    static boolean isSize(String value) {
        int digits = leadingDigits(value, 0);
        String unit = value.substring(digits);
        return digits > 0 && (unit.isEmpty() || (unit.length() == 1 && "kKmMgGtT".contains(unit)));
    }

    /** Digits, perhaps with a fraction. */
    static boolean isNumber(String value) {
        int digits = leadingDigits(value, 0);
        String fraction = value.substring(digits);
        return digits > 0 && (fraction.isEmpty() || (fraction.charAt(0) == '.' && fraction.length() > 1
                && leadingDigits(fraction, 1) == fraction.length() - 1));
    }

    private static int leadingDigits(String value, int from) {
        int i = from;
        while (i < value.length() && value.charAt(i) >= '0' && value.charAt(i) <= '9') {
            i++;
        }
        return i - from;
    }
}
