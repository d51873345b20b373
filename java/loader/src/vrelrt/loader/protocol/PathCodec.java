package vrelrt.loader.protocol;

import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;

/**
 * Entry names in URL paths, written as the runtime writes them into the URL
 * of a jar entry (sun.net.www.ParseUtil.encodePath): letters and digits as
 * they are, the characters a URL path cannot hold as %xx with lower-case hex,
 * and every char above 0x7F as its UTF-8 bytes, a surrogate as three bytes of
 * its own, just as the runtime does. Decoding reads %xx runs as UTF-8.
 */
public final class PathCodec {
    /** Control characters, space, and " # % / ; < = > ? (the low 64 code points). */
    private static final long LOW_ENCODED = 0xF800802DFFFFFFFFL;
    /** [ \ ] ^ ` { | } and DEL (code points 64 to 127). */
    private static final long HIGH_ENCODED = 0xB800000178000000L;

    private PathCodec() {
    }

    public static String encode(String name) {
        StringBuilder out = null;
        for (int i = 0; i < name.length(); i++) {
            char c = name.charAt(i);
            boolean plain = c == '/' || (c < 0x80 && !encoded(c));
            if (plain) {
                if (out != null) {
                    out.append(c);
                }
                continue;
            }
            if (out == null) {
                out = new StringBuilder(name.length() + 16).append(name, 0, i);
            }
            if (c < 0x80) {
                escape(out, c);
            } else if (c > 0x7FF) {
                escape(out, 0xE0 | ((c >> 12) & 0x0F));
                escape(out, 0x80 | ((c >> 6) & 0x3F));
                escape(out, 0x80 | (c & 0x3F));
            } else {
                escape(out, 0xC0 | ((c >> 6) & 0x1F));
                escape(out, 0x80 | (c & 0x3F));
            }
        }
        return out == null ? name : out.toString();
    }

    /** The name a path stands for, or null if its escapes are not UTF-8. */
    public static String decode(String path) {
        if (path.indexOf('%') < 0) {
            return path;
        }
        StringBuilder out = new StringBuilder(path.length());
        ByteArrayOutputStream run = new ByteArrayOutputStream();
        int i = 0;
        while (i < path.length()) {
            char c = path.charAt(i);
            if (c != '%') {
                out.append(c);
                i++;
                continue;
            }
            run.reset();
            while (i < path.length() && path.charAt(i) == '%') {
                int high = i + 2 < path.length() ? Character.digit(path.charAt(i + 1), 16) : -1;
                int low = high < 0 ? -1 : Character.digit(path.charAt(i + 2), 16);
                if (low < 0) {
                    return null;
                }
                run.write(high << 4 | low);
                i += 3;
            }
            String text = utf8(run.toByteArray());
            if (text == null) {
                return null;
            }
            out.append(text);
        }
        return out.toString();
    }

    private static String utf8(byte[] bytes) {
        try {
            return StandardCharsets.UTF_8.newDecoder().decode(java.nio.ByteBuffer.wrap(bytes)).toString();
        } catch (java.nio.charset.CharacterCodingException e) {
            return null;
        }
    }

    private static boolean encoded(char c) {
        return c < 64 ? (LOW_ENCODED & (1L << c)) != 0 : (HIGH_ENCODED & (1L << (c - 64))) != 0;
    }

    private static void escape(StringBuilder out, int b) {
        out.append('%').append(Character.forDigit((b >> 4) & 0xF, 16)).append(Character.forDigit(b & 0xF, 16));
    }
}
