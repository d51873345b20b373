package vrelrt.loader.cipher;

import java.security.GeneralSecurityException;
import java.security.MessageDigest;
import java.security.Provider;
import java.security.SecureRandom;
import javax.crypto.Cipher;
import vrelrt.loader.base.ExitCode;
import vrelrt.loader.base.LoaderFailure;
import vrelrt.loader.format.ArchiveHeader;
import vrelrt.loader.key.CipherSettings;
import vrelrt.loader.key.KeyMaterial;

/**
 * The runtime's own cipher and SHA-256, looked up on a thread of their own
 * from the loader's first moment and taken from the runtime's own providers
 * only ({@link RuntimeProviders}): SunJCE's cipher, SUN's SHA-256 for the
 * HMAC and SUN's random source for the cipher's init, so that nothing the
 * loader asks the runtime for walks the provider list. Setting up the
 * runtime's providers is the largest part of a cold start that uses them
 * (tens of milliseconds of processor), so the lookup waits until the
 * application has read enough for the runtime's faster cipher to pay for
 * that ({@link #want}); a short run never sets them up. The loader opens
 * blobs with its own primitives until {@link #isDone}, and the blob cipher
 * then takes these, keyed ({@link #keyed}), if there are any.
 * The transformation and the key and IV sizes come once the key block has
 * been read; made-up blobs are sealed and opened under made-up keys of those
 * sizes first, which loads and compiles the runtime's code before it
 * matters and tells whether the runtime admits the key size. Before all of
 * that it reads the runtime's security configuration, which loads no
 * provider and which the start does wait for before the key block
 * ({@link #requireOwnProviders}).
 */
public final class CipherLookup implements Runnable {
    private static final int REHEARSAL_BYTES = 4096;
    private static final int REHEARSAL_BLOBS = 64;

    private final Thread thread = new Thread(this, "vrel cipher lookup");
    private String transformation;
    private int keyBits;
    private int ivBits;
    private Cipher cipher;
    private MessageDigest sha256;
    private SecureRandom random;
    private volatile boolean done;
    private boolean wanted;
    private boolean configurationRead;
    private String configurationFault;

    private CipherLookup() {
        thread.setDaemon(true);
    }

    public static CipherLookup start() {
        CipherLookup lookup = new CipherLookup();
        lookup.thread.start();
        return lookup;
    }

    /** A lookup never started, never done: a blob cipher over it keeps the loader's own primitives. */
    public static CipherLookup unstarted() {
        return new CipherLookup();
    }

    /** The cipher settings without the password, once the key block has been read. */
    public synchronized void settings(CipherSettings settings) {
        transformation = settings.transformation;
        keyBits = settings.keyBits;
        ivBits = settings.ivBits;
        notifyAll();
    }

    /**
     * Before the key block is read: refuses a runtime whose security
     * configuration no longer lists its own providers (removed, or another
     * class put in their place), which the lookup reads first of all.
     */
    public synchronized void requireOwnProviders() throws LoaderFailure {
        boolean interrupted = false;
        while (!configurationRead) {
            try {
                wait();
            } catch (InterruptedException e) {
                interrupted = true;
            }
        }
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
        if (configurationFault != null) {
            throw new LoaderFailure(ExitCode.WATCHED, "refusing to run: " + configurationFault);
        }
    }

    /** Asks the lookup to set up the runtime's providers now: the application has read enough to pay for it. */
    public synchronized void want() {
        wanted = true;
        notifyAll();
    }

    /** Whether the lookup has ended, having found the runtime's cipher and MAC or not. */
    public boolean isDone() {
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
            return new RuntimeCipher(settings, keys, cipher, sha256, random);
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
        if (!configurationListsOwnProviders()) {
            done = true;
            return;
        }
        try {
            awaitWanted();
            Provider jce = RuntimeProviders.sunJce();
            Provider sun = RuntimeProviders.sun();
            if (jce == null || sun == null) {
                return;
            }
            SecureRandom foundRandom = SecureRandom.getInstance("SHA1PRNG", sun);
            MessageDigest foundDigest = MessageDigest.getInstance(RuntimeCipher.DIGEST, sun);
            awaitSettings();
            Cipher foundCipher = Cipher.getInstance(transformation, jce);
            if (foundRandom.getProvider() != sun || foundDigest.getProvider() != sun
                    || foundCipher.getProvider() != jce) {
                return;
            }
            rehearse(foundCipher, foundDigest, foundRandom);
            random = foundRandom;
            sha256 = foundDigest;
            cipher = foundCipher;
        } catch (Throwable e) {
            // Nothing found: the loader's own primitives stay.
        } finally {
            done = true;
        }
    }

    private boolean configurationListsOwnProviders() {
        String fault;
        try {
            String unlisted = RuntimeProviders.unlisted();
            fault = unlisted == null ? null : "this Java runtime's security configuration does not list its own "
                    + unlisted + " provider, the only one whose cryptography the loader uses";
        } catch (Throwable e) {
            fault = "this Java runtime cannot read its security configuration (" + e.getClass().getName() + ")";
        }
        synchronized (this) {
            configurationFault = fault;
            configurationRead = true;
            notifyAll();
        }
        return fault == null;
    }

    /** Seals and opens made-up blobs under keys derived from a made-up password, of the archive's sizes. */
    private void rehearse(Cipher found, MessageDigest digest, SecureRandom foundRandom) throws Exception {
        CipherSettings settings = CipherSettings.madeUp(transformation, keyBits, ivBits);
        KeyMaterial keys = KeyMaterial.derive(settings, new byte[ArchiveHeader.SALT_BYTES], KeyMaterial.MIN_ITERATIONS);
        RuntimeCipher madeUp = new RuntimeCipher(settings, keys, found, digest, foundRandom);
        byte[] plain = new byte[REHEARSAL_BYTES];
        for (int blob = 1; blob <= REHEARSAL_BLOBS; blob++) {
            byte[] sealed = madeUp.cipherFor(Cipher.ENCRYPT_MODE, blob).doFinal(plain);
            madeUp.tag(blob, sealed, sealed.length);
            madeUp.decrypt(blob, sealed, sealed.length, new byte[sealed.length]);
        }
    }

    private synchronized void awaitWanted() throws InterruptedException {
        while (!wanted) {
            wait();
        }
    }

    private synchronized void awaitSettings() throws InterruptedException {
        while (transformation == null) {
            wait();
        }
    }
}
