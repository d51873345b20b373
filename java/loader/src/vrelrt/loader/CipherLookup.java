package vrelrt.loader;

import java.security.GeneralSecurityException;
import java.security.NoSuchAlgorithmException;
import javax.crypto.Cipher;
import javax.crypto.Mac;
import javax.crypto.NoSuchPaddingException;

/**
 * The runtime's HMAC-SHA256 and the key block's cipher, looked up on a thread
 * of their own from the loader's first moment. The first lookup loads and
 * configures the runtime's providers one by one until one has the algorithm:
 * the largest part of a packed application's start, which this way overlaps
 * reading the key block, opening the archive and deriving the key. The
 * cipher's transformation is handed over once the key block has been read.
 */
final class CipherLookup implements Runnable {
    private final Thread thread = new Thread(this, "vrel cipher lookup");
    private String transformation;
    private Mac mac;
    private Cipher cipher;
    private Throwable failure;
    private boolean finished;

    private CipherLookup() {
        thread.setDaemon(true);
    }

    static CipherLookup start() {
        CipherLookup lookup = new CipherLookup();
        lookup.thread.start();
        return lookup;
    }

    synchronized void transformation(String name) {
        transformation = name;
        notifyAll();
    }

    @Override
    public void run() {
        Mac foundMac = null;
        Cipher foundCipher = null;
        Throwable thrown = null;
        try {
            foundMac = Mac.getInstance(BlobCipher.HMAC);
            foundCipher = Cipher.getInstance(awaitTransformation());
        } catch (Throwable e) {
            thrown = e;
        } finally {
            synchronized (this) {
                mac = foundMac;
                cipher = foundCipher;
                failure = thrown;
                finished = true;
                notifyAll();
            }
        }
    }

    /**
     * The blob cipher over what the lookup found, keyed. A runtime without the
     * transformation or HMAC-SHA256 is told so; anything else the lookup died
     * of is a refusal of its own, named by its class, since its message could
     * be anything.
     */
    BlobCipher cipher(CipherSettings settings, KeyMaterial keys) throws LoaderFailure {
        awaitFinished();
        if (failure instanceof NoSuchPaddingException || failure instanceof NoSuchAlgorithmException) {
            throw new LoaderFailure(ExitCode.CIPHER_UNAVAILABLE,
                    "cipher transformation of the key block is not available in this Java runtime");
        }
        if (failure != null) {
            throw new LoaderFailure(ExitCode.CIPHER_UNAVAILABLE,
                    "this Java runtime failed to look up the cipher and HMAC-SHA256 ("
                    + failure.getClass().getName() + ")");
        }
        try {
            return new BlobCipher(settings, keys, cipher, mac);
        } catch (GeneralSecurityException e) {
            throw LoaderFailure.rejected(e);
        }
    }

    private synchronized String awaitTransformation() throws InterruptedException {
        while (transformation == null) {
            wait();
        }
        return transformation;
    }

    private synchronized void awaitFinished() {
        boolean interrupted = false;
        while (!finished) {
            try {
                wait();
            } catch (InterruptedException e) {
                interrupted = true;
            }
        }
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
    }
}
