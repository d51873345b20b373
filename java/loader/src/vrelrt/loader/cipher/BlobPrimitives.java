package vrelrt.loader.cipher;

import java.security.GeneralSecurityException;

/**
 * The two primitives a blob is sealed with, keyed: the HMAC-SHA256 tag over
 * its number and ciphertext, and the key file's cipher under the blob's own
 * IV. The loader's own ({@link OwnCipher}) and the runtime's
 * ({@link RuntimeCipher}) give the same results; callers hold the lock of
 * the blob cipher that owns them.
 */
interface BlobPrimitives {
    byte[] tag(int blob, byte[] data, int length) throws GeneralSecurityException;

    /**
     * Decrypts the first length bytes of sealed into out, which holds at
     * least length bytes, and returns how many it wrote; nothing else keeps
     * a copy of the plaintext.
     */
    int decrypt(int blob, byte[] sealed, int length, byte[] out) throws GeneralSecurityException;
}
