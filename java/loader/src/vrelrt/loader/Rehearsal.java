package vrelrt.loader;

import java.io.ByteArrayInputStream;
import java.nio.charset.StandardCharsets;

/**
 * What the main thread does while the guard judges the runtime: it runs the
 * steps that follow the verdict on made-up inputs (a key block of its own,
 * a password and salt of its own, a key of zeros), so that the runtime has
 * loaded and initialised their classes and compiled the key derivation's
 * SHA-256 by the time the real key block arrives. Nothing here touches the
 * real key block, which is not read until the verdict; the derivation is
 * the start's longest step after it, and runs several times faster
 * compiled than interpreted.
 */
final class Rehearsal {
    /** A round's iterations: short enough that the verdict never waits long for the round it comes in. */
    private static final int ROUND_ITERATIONS = 250;
    /** At most this many rounds: the JIT has compiled the loop long before. */
    private static final int MAX_ROUNDS = 80;
    private static final byte[] KEY_BLOCK = "AES/CBC/PKCS5Padding\r\n128\r\n128\r\nmade-up password\r\n"
            .getBytes(StandardCharsets.US_ASCII);

    private Rehearsal() {
    }

    static void untilVerdict(RuntimeGuard.StartOptions verdict) {
        try {
            CipherSettings settings = KeyBlock.read(new ByteArrayInputStream(KEY_BLOCK));
            byte[] block = new byte[Aes.BLOCK_BYTES];
            Aes.forDecryption(new byte[16]).decryptBlock(block, 0, block, 0);
            Aes.forEncryption(new byte[16]).encryptBlock(block, 0, block, 0);
            byte[] salt = new byte[ArchiveHeader.SALT_BYTES];
            for (int round = 0; round < MAX_ROUNDS && !verdict.isDone(); round++) {
                KeyMaterial.derive(settings, salt, ROUND_ITERATIONS);
            }
        } catch (LoaderFailure | RuntimeException e) {
            // A rehearsal that fails costs nothing but its time: the real steps report their own failures.
        }
    }
}
