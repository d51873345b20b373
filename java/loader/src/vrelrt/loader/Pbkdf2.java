package vrelrt.loader;

import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.StandardCharsets;
import java.security.GeneralSecurityException;
import java.util.Arrays;
import javax.crypto.Mac;
import javax.crypto.SecretKey;
import javax.crypto.spec.SecretKeySpec;

/**
 * PBKDF2-HMAC-SHA256 (RFC 8018) for one 32-byte block, the same bytes as the
 * runtime's PBKDF2WithHmacSHA256. The runtime's own keeps a copy of the
 * password, and a Mac keyed with it, in a key object that lives until it is
 * collected; here every copy is ours and is cleared before returning.
 */
final class Pbkdf2 {
    private static final String HMAC = "HmacSHA256";

    private Pbkdf2() {
    }

    static byte[] hmacSha256(char[] password, byte[] salt, int iterations) throws GeneralSecurityException {
        byte[] secret = utf8(password);
        Mac mac = Mac.getInstance(HMAC);
        try {
            mac.init(new ClearableKey(secret));
            mac.update(salt);
            mac.update(new byte[] {0, 0, 0, 1});
            byte[] u = mac.doFinal();
            byte[] result = u.clone();
            for (int i = 1; i < iterations; i++) {
                mac.update(u);
                mac.doFinal(u, 0);
                for (int j = 0; j < result.length; j++) {
                    result[j] ^= u[j];
                }
            }
            Arrays.fill(u, (byte) 0);
            return result;
        } finally {
            Arrays.fill(secret, (byte) 0);
            // The Mac holds the password XORed with its pads until keyed again.
            mac.init(new SecretKeySpec(new byte[1], HMAC));
        }
    }

    /** UTF-8, as the runtime's PBKDF2 encodes a password, without a String or an outgrown buffer. */
    private static byte[] utf8(char[] password) {
        byte[] work = new byte[password.length * 3];
        try {
            ByteBuffer out = ByteBuffer.wrap(work);
            StandardCharsets.UTF_8.newEncoder().encode(CharBuffer.wrap(password), out, true);
            return Arrays.copyOf(work, out.position());
        } finally {
            Arrays.fill(work, (byte) 0);
        }
    }

    /**
     * Hands the Mac a fresh copy at each init, which the Mac clears once it
     * has its pads; SecretKeySpec would keep a copy nobody can clear.
     */
    private static final class ClearableKey implements SecretKey {
        private static final long serialVersionUID = 1L;

        private final byte[] bytes;

        ClearableKey(byte[] bytes) {
            this.bytes = bytes;
        }

        @Override
        public String getAlgorithm() {
            return HMAC;
        }

        @Override
        public String getFormat() {
            return "RAW";
        }

        @Override
        public byte[] getEncoded() {
            return bytes.clone();
        }
    }
}
