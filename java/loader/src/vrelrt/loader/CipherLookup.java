package vrelrt.loader;

import java.security.GeneralSecurityException;
import java.security.Provider;
import java.security.SecureRandom;
import java.security.spec.AlgorithmParameterSpec;
import java.util.Locale;
import javax.crypto.Cipher;
import javax.crypto.Mac;
import javax.crypto.spec.GCMParameterSpec;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;

/**
 * The runtime's own cipher and HMAC-SHA256, looked up on a thread of their
 * own from the loader's first moment and taken from the runtime's own
 * providers only ({@link RuntimeProviders}): SunJCE for both, and SUN's
 * random source for the cipher's init, so that no lookup of the loader's
 * walks the provider list. Setting up the runtime's providers is the largest
 * part of a cold start that uses them (tens of milliseconds), so nothing of
 * the loader's start waits for it: the loader opens blobs with its own
 * primitives until {@link #isDone}, and the blob cipher then takes these,
 * keyed ({@link #keyed}), if there are any. The transformation, the key and
 * the IV sizes come once the key block has been read; the cipher is tried
 * on made-up keys of those sizes first, which loads and runs its code before
 * it matters and tells whether the runtime admits the key size.
 */
final class CipherLookup implements Runnable {
    private static final int REHEARSAL_BYTES = 4096;

    private final Thread thread = new Thread(this, "vrel cipher lookup");
    private String transformation;
    private int keyBits;
    private int ivBits;
    private Cipher cipher;
    private Mac mac;
    private SecureRandom random;
    private volatile boolean done;

    private CipherLookup() {
        thread.setDaemon(true);
    }

    static CipherLookup start() {
        CipherLookup lookup = new CipherLookup();
        lookup.thread.start();
        return lookup;
    }

    /** The cipher settings without the password, once the key block has been read. */
    synchronized void settings(CipherSettings settings) {
        transformation = settings.transformation;
        keyBits = settings.keyBits;
        ivBits = settings.ivBits;
        notifyAll();
    }

    /** Whether the lookup has ended, having found the runtime's cipher and MAC or not. */
    boolean isDone() {
        return done;
    }

    /**
     * The runtime's primitives keyed with the archive's keys, or null if the
     * lookup found none or the runtime refuses the keys; the key material's
     * copies of the keys are cleared either way. Only once {@link #isDone}.
     */
    RuntimeCipher keyed(CipherSettings settings, KeyMaterial keys) {
        if (cipher == null) {
            return null;
        }
        try {
            return new RuntimeCipher(settings, keys, cipher, mac, random);
        } catch (GeneralSecurityException e) {
            return null;
        }
    }

    /**
     * Whatever ends the lookup early leaves the loader with its own
     * primitives, which need nothing of the runtime's providers.
     */
    @Override
    public void run() {
        try {
            Provider jce = RuntimeProviders.sunJce();
            Provider sun = RuntimeProviders.sun();
            if (jce == null || sun == null) {
                return;
            }
            SecureRandom foundRandom = SecureRandom.getInstance("SHA1PRNG", sun);
            Mac foundMac = Mac.getInstance(RuntimeCipher.HMAC, jce);
            if (foundRandom.getProvider() != sun || foundMac.getProvider() != jce) {
                return;
            }
            foundMac.init(new SecretKeySpec(new byte[Sha256.DIGEST_BYTES], RuntimeCipher.HMAC));
            foundMac.doFinal(new byte[REHEARSAL_BYTES]);
            awaitSettings();
            Cipher foundCipher = Cipher.getInstance(transformation, jce);
            if (foundCipher.getProvider() != jce) {
                return;
            }
            rehearse(foundCipher, foundRandom);
            random = foundRandom;
            mac = foundMac;
            cipher = foundCipher;
        } catch (Throwable e) {
            // Nothing found: the loader's own primitives stay.
        } finally {
            done = true;
        }
    }

    /** Seals made-up bytes under a made-up key of the archive's sizes, then opens them. */
    private void rehearse(Cipher found, SecureRandom foundRandom) throws GeneralSecurityException {
        SecretKeySpec key = new SecretKeySpec(new byte[keyBits / 8], "AES");
        String mode = transformation.split("/")[1].toUpperCase(Locale.ROOT);
        AlgorithmParameterSpec iv = mode.equals("GCM") ? new GCMParameterSpec(128, new byte[ivBits / 8])
                : new IvParameterSpec(new byte[ivBits / 8]);
        found.init(Cipher.ENCRYPT_MODE, key, iv, foundRandom);
        byte[] sealed = found.doFinal(new byte[REHEARSAL_BYTES]);
        found.init(Cipher.DECRYPT_MODE, key, iv, foundRandom);
        found.doFinal(sealed, 0, sealed.length, new byte[sealed.length], 0);
    }

    private synchronized void awaitSettings() throws InterruptedException {
        while (transformation == null) {
            wait();
        }
    }
}
