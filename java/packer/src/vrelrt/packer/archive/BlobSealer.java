package vrelrt.packer.archive;

import java.security.GeneralSecurityException;
import java.security.MessageDigest;
import java.util.Arrays;
import java.util.zip.Deflater;
import javax.crypto.Cipher;
import vrelrt.loader.cipher.RuntimeCipher;
import vrelrt.loader.key.CipherSettings;
import vrelrt.loader.key.KeyMaterial;
import vrelrt.packer.application.ApplicationJar;

/**
 * Seals each application entry into the blob the loader's BlobCipher opens:
 * deflate first (ciphertext does not compress), then the key file's cipher
 * with the blob's own IV, then the HMAC-SHA256 tag over the blob number and
 * the ciphertext, appended, through the primitives the loader opens blobs
 * with once the runtime's are ready (RuntimeCipher), so the two sides
 * cannot disagree. An entry is held at most twice at once, in
 * whichever two forms the step needs (plain and deflated, then deflated and
 * sealed), so the largest entry packs in a heap of 256 MiB.
 */
public final class BlobSealer {
    private static final int TAG_BYTES = 32;

    private final RuntimeCipher cipher;

    public BlobSealer(CipherSettings settings, KeyMaterial keys) throws GeneralSecurityException {
        this.cipher = new RuntimeCipher(settings, keys, Cipher.getInstance(settings.transformation),
                MessageDigest.getInstance(RuntimeCipher.DIGEST), null);
    }

    /** The sealed blob of the entry's bytes, which are taken from the entry: only their deflated copy stays. */
    public byte[] seal(int blob, ApplicationJar.Entry entry) throws GeneralSecurityException {
        Deflated deflated = deflate(entry.take());
        return seal(blob, deflated);
    }

    /** The index, which the caller keeps. */
    public byte[] seal(int blob, byte[] plain) throws GeneralSecurityException {
        return seal(blob, deflate(plain));
    }

    private byte[] seal(int blob, Deflated deflated) throws GeneralSecurityException {
        synchronized (cipher) {
            Cipher blobCipher = cipher.cipherFor(Cipher.ENCRYPT_MODE, blob);
            byte[] sealed = new byte[blobCipher.getOutputSize(deflated.length) + TAG_BYTES];
            int length = blobCipher.doFinal(deflated.bytes, 0, deflated.length, sealed, 0);
            byte[] tag = cipher.tag(blob, sealed, length);
            System.arraycopy(tag, 0, sealed, length, tag.length);
            return length + tag.length == sealed.length ? sealed : Arrays.copyOf(sealed, length + tag.length);
        }
    }

    private static final class Deflated {
        final byte[] bytes;
        final int length;

        Deflated(byte[] bytes, int length) {
            this.bytes = bytes;
            this.length = length;
        }
    }

    /**
     * Into one array of the size deflate can need at most for data that does
     * not compress (stored blocks add 5 bytes per 16 KiB), grown only if the
     * stream should still outrun it.
     */
    private static Deflated deflate(byte[] plain) {
        Deflater deflater = new Deflater(Deflater.BEST_COMPRESSION);
        try {
            deflater.setInput(plain);
            deflater.finish();
            byte[] out = new byte[plain.length + plain.length / 1024 + 64];
            int length = 0;
            while (!deflater.finished()) {
                if (length == out.length) {
                    out = Arrays.copyOf(out, out.length + (out.length >> 3) + 64);
                }
                length += deflater.deflate(out, length, out.length - length);
            }
            return new Deflated(out, length);
        } finally {
            deflater.end();
        }
    }
}
