package vrelrt.loader.start;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.security.GeneralSecurityException;
import java.util.zip.Deflater;
import vrelrt.loader.cipher.BlobCipher;
import vrelrt.loader.cipher.CipherLookup;
import vrelrt.loader.cipher.OwnCipher;
import vrelrt.loader.crypto.Aes;
import vrelrt.loader.crypto.Sha256;
import vrelrt.loader.format.ArchiveHeader;
import vrelrt.loader.format.ArchiveIndex;
import vrelrt.loader.format.ArchiveLayout;
import vrelrt.loader.guard.RuntimeGuard;
import vrelrt.loader.key.CipherSettings;
import vrelrt.loader.key.KeyMaterial;

/**
 * What the main thread does while the guard judges the runtime: it runs the
 * steps that follow the verdict on made-up inputs (settings, a password and
 * a salt of its own, a blob and an index of its own), so that the
 * runtime has loaded and initialised their classes and compiled the key
 * derivation's SHA-256 by the time the real key block arrives. Nothing here
 * touches the real key block, which is not read until the verdict; the
 * derivation is the start's longest step after it, and runs several times
 * faster compiled than interpreted.
 */
final class Rehearsal {
    /**
     * The least iteration count worth rehearsing for: below it the
     * derivation is over before a compiler would be, and the rehearsal would
     * only take the processor from the guard's thread (a password that
     * --new-key-file wrote is derived with one iteration).
     */
    static final int WORTH_IT = 1000;
    /** A round's iterations: short enough that the verdict never waits long for the round it comes in. */
    private static final int ROUND_ITERATIONS = 250;
    /** At most this many rounds: the JIT has compiled the loop long before. */
    private static final int MAX_ROUNDS = 80;
    /** CTR, whose keystream seals a made-up blob as it opens one. */
    private static final String TRANSFORMATION = "AES/CTR/NoPadding";
    private static final int KEY_BITS = 128;
    private static final byte[] ENTRY = "a made-up entry of a made-up jar".getBytes(StandardCharsets.US_ASCII);

    private Rehearsal() {
    }

    static void untilVerdict(RuntimeGuard.StartOptions verdict) {
        try {
            CipherSettings settings = CipherSettings.madeUp(TRANSFORMATION, KEY_BITS, Aes.BLOCK_BYTES * 8);
            byte[] salt = new byte[ArchiveHeader.SALT_BYTES];
            KeyMaterial keys = KeyMaterial.derive(settings, salt, ROUND_ITERATIONS);
            openMadeUpBlob(settings, keys);
            ArchiveIndex.parse(madeUpIndex());
            Aes.forDecryption(new byte[Aes.BLOCK_BYTES]);
            for (int round = 0; round < MAX_ROUNDS && !verdict.isDone(); round++) {
                KeyMaterial.derive(settings, salt, ROUND_ITERATIONS);
            }
        } catch (GeneralSecurityException | IOException | RuntimeException e) {
            // A rehearsal that fails costs nothing but its time: the real steps report their own failures.
        }
    }

    /** Seals a made-up entry as the packer would, then opens it as the loader does its own. */
    private static void openMadeUpBlob(CipherSettings settings, KeyMaterial keys) throws GeneralSecurityException {
        Deflater deflater = new Deflater(Deflater.BEST_COMPRESSION);
        byte[] deflated = new byte[ENTRY.length + 64];
        int length;
        try {
            deflater.setInput(ENTRY);
            deflater.finish();
            length = deflater.deflate(deflated);
        } finally {
            deflater.end();
        }
        OwnCipher own = new OwnCipher(settings, keys);
        byte[] sealed = new byte[length + Sha256.DIGEST_BYTES];
        own.decrypt(1, deflated, length, sealed);
        System.arraycopy(own.tag(1, sealed, length), 0, sealed, length, Sha256.DIGEST_BYTES);
        new BlobCipher(settings, keys, CipherLookup.unstarted()).open(1, sealed, ENTRY.length, ENTRY.length);
    }

    /** An index of one sealed jar holding one entry, in the layout ArchiveIndex reads. */
    private static byte[] madeUpIndex() {
        byte[] mainClass = "made.up.Main".getBytes(StandardCharsets.US_ASCII);
        byte[] name = "made/up/Main.class".getBytes(StandardCharsets.US_ASCII);
        ByteBuffer index = ByteBuffer.allocate(64 + mainClass.length + name.length);
        index.putInt(mainClass.length).put(mainClass).putInt(1);
        index.put(ArchiveLayout.ELEMENT_SEALED).putInt(0).put((byte) 0).putInt(1);
        index.putInt(name.length).put(name).putInt(1).putLong(ENTRY.length).put((byte) 0).putLong(0).putInt(-1);
        index.putInt(0);
        byte[] bytes = new byte[index.position()];
        index.flip();
        index.get(bytes);
        return bytes;
    }
}
