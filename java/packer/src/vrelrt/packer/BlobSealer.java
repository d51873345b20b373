package vrelrt.packer;

import java.io.ByteArrayOutputStream;
import java.security.GeneralSecurityException;
import java.security.MessageDigest;
import java.util.Arrays;
import java.util.zip.Deflater;
import javax.crypto.Cipher;
import vrelrt.loader.CipherSettings;
import vrelrt.loader.KeyMaterial;
import vrelrt.loader.RuntimeCipher;

/**
 * Seals each application entry into the blob the loader's BlobCipher opens:
 * deflate first (ciphertext does not compress), then the key file's cipher
 * with the blob's own IV, then the HMAC-SHA256 tag over the blob number and
 * the ciphertext, appended, through the primitives the loader opens blobs
 * with once the runtime's are ready (RuntimeCipher).
 */
final class BlobSealer {
    private final RuntimeCipher cipher;

    BlobSealer(CipherSettings settings, KeyMaterial keys) throws GeneralSecurityException {
        this.cipher = new RuntimeCipher(settings, keys, Cipher.getInstance(settings.transformation),
                MessageDigest.getInstance(RuntimeCipher.DIGEST), null);
    }

    byte[] seal(int blob, byte[] plain) throws GeneralSecurityException {
        synchronized (cipher) {
            byte[] ciphertext = cipher.cipherFor(Cipher.ENCRYPT_MODE, blob).doFinal(deflate(plain));
            byte[] tag = cipher.tag(blob, ciphertext, ciphertext.length);
            byte[] sealed = Arrays.copyOf(ciphertext, ciphertext.length + tag.length);
            System.arraycopy(tag, 0, sealed, ciphertext.length, tag.length);
            return sealed;
        }
    }

    private static byte[] deflate(byte[] plain) {
        Deflater deflater = new Deflater(Deflater.BEST_COMPRESSION);
        try {
            deflater.setInput(plain);
            deflater.finish();
            ByteArrayOutputStream out = new ByteArrayOutputStream(plain.length / 2 + 64);
            byte[] chunk = new byte[8192];
            while (!deflater.finished()) {
                out.write(chunk, 0, deflater.deflate(chunk));
            }
            return out.toByteArray();
        } finally {
            deflater.end();
        }
    }
}
