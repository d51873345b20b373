#!/usr/bin/env python3
"""The loader's own AES and HMAC-SHA256, which open the index and the first
entries before the runtime's provider is ready, and the HMAC it makes of the
runtime's SHA-256 once it is, give what the runtime's SunJCE gives: the block cipher against AES/ECB for every key size, and each
transformation the key rule admits, sealed by the runtime's cipher as the
packer seals, opened by the loader's own, across lengths around the block
and SHA-256 boundaries and thousands of blob numbers (so IVs whose last
bytes carry when counted up); and a blob that does not decrypt is refused by
both alike.

    python3 tests/java/test_own_cipher.py --jars OUT_DIR [--java JAVA]
"""

import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from java_env import CONFIG, compile_classes, run_suite  # noqa: E402
import unittest  # noqa: E402

# (transformation, key bits, IV bits): every mode and key size, and GCM's
# IVs of 96 bits (J0 is the IV and a counter) and of other sizes (J0 is a
# GHASH of the IV).
TRANSFORMATIONS = [
    ("AES/CBC/PKCS5Padding", 128, 128), ("AES/CBC/PKCS5Padding", 192, 128), ("AES/CBC/PKCS5Padding", 256, 128),
    ("AES/CTR/NoPadding", 128, 128), ("AES/CTR/NoPadding", 192, 128), ("AES/CTR/NoPadding", 256, 128),
    ("AES/GCM/NoPadding", 128, 96), ("AES/GCM/NoPadding", 192, 96), ("AES/GCM/NoPadding", 256, 96),
    ("AES/GCM/NoPadding", 128, 128), ("AES/GCM/NoPadding", 256, 104), ("AES/GCM/NoPadding", 128, 1024),
]
# Around AES's 16-byte block and SHA-256's 64-byte block (the tag's first block holds
# the blob number and 60 bytes), and a few long ones.
LENGTHS = [0, 1, 15, 16, 17, 31, 32, 33, 55, 56, 59, 60, 61, 63, 64, 65, 119, 120, 123, 124, 125, 127, 128, 129,
           1000, 4096, 65537]
BLOBS = 3000

PROBE = {"vrelrt/loader/cipher/OwnCipherCheck.java": """package vrelrt.loader.cipher;

import java.security.GeneralSecurityException;
import java.security.MessageDigest;
import java.util.Arrays;
import java.util.Random;
import javax.crypto.Cipher;
import javax.crypto.Mac;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;
import vrelrt.loader.crypto.Aes;
import vrelrt.loader.key.CipherSettings;
import vrelrt.loader.key.KeyMaterial;

/**
 * Prints one line per case: "ok NAME" or "FAIL NAME: what differs".
 * OwnCipherCheck TRANSFORMATION KEY_BITS IV_BITS BLOBS LENGTH...
 */
public final class OwnCipherCheck {
    public static void main(String[] args) throws Exception {
        Random random = new Random(args[0].hashCode() * 31L + Integer.parseInt(args[1]) + Integer.parseInt(args[2]));
        blocks(random, Integer.parseInt(args[1]) / 8);
        CipherSettings settings = CipherSettings.madeUp(args[0], Integer.parseInt(args[1]), Integer.parseInt(args[2]));
        byte[] salt = new byte[16];
        random.nextBytes(salt);
        KeyMaterial forOwn = KeyMaterial.derive(settings, salt, 1000);
        KeyMaterial forRuntime = KeyMaterial.derive(settings, salt, 1000);
        OwnCipher own = new OwnCipher(settings, forOwn);
        RuntimeCipher runtime = new RuntimeCipher(settings, forRuntime, Cipher.getInstance(settings.transformation),
                MessageDigest.getInstance(RuntimeCipher.DIGEST), null);
        Mac mac = Mac.getInstance("HmacSHA256");
        mac.init(forOwn.macKey());
        int blobs = Integer.parseInt(args[3]);
        int failures = 0;
        for (int i = 4; i < args.length; i++) {
            int length = Integer.parseInt(args[i]);
            int count = length > 4096 ? 3 : blobs;
            String problem = null;
            for (int blob = 1; blob <= count && problem == null; blob++) {
                problem = compare(own, runtime, mac, blob, randomBytes(random, length));
            }
            if (problem == null) {
                problem = refusedAlike(args[0], own, runtime, randomBytes(random, length));
            }
            failures += report(args[0] + " " + args[1] + "/" + args[2] + ", " + length + " bytes", problem);
        }
        if (args[0].contains("CTR")) {
            failures += report("CTR counter counted up across every byte", carries(settings, own));
        }
        System.exit(failures == 0 ? 0 : 1);
    }

    /** IVs of all ones but for their last bytes: counting up carries into every byte of the counter, and wraps. */
    private static String carries(CipherSettings settings, OwnCipher own) throws Exception {
        byte[] plain = new byte[64];
        for (int ones = 1; ones <= 16; ones++) {
            byte[] iv = new byte[16];
            Arrays.fill(iv, 16 - ones, 16, (byte) 0xff);
            Cipher ctr = Cipher.getInstance(settings.transformation);
            KeyMaterial keys = KeyMaterial.derive(settings, new byte[16], 1000);
            ctr.init(Cipher.ENCRYPT_MODE, keys.cipherKey("AES"), new IvParameterSpec(iv));
            byte[] sealed = ctr.doFinal(plain);
            byte[] opened = new byte[sealed.length];
            new OwnCipher(settings, keys).decrypt(iv.clone(), sealed, sealed.length, opened);
            if (!Arrays.equals(plain, opened)) {
                return "an IV ending in " + ones + " bytes of ones counts up differently";
            }
        }
        return null;
    }

    /** The block cipher itself, both ways, against the runtime's AES/ECB. */
    private static void blocks(Random random, int keyBytes) throws Exception {
        String problem = null;
        for (int i = 0; i < 200 && problem == null; i++) {
            byte[] key = randomBytes(random, keyBytes);
            byte[] block = randomBytes(random, 16);
            Cipher ecb = Cipher.getInstance("AES/ECB/NoPadding");
            ecb.init(Cipher.ENCRYPT_MODE, new SecretKeySpec(key, "AES"));
            byte[] expected = ecb.doFinal(block);
            byte[] ours = new byte[16];
            Aes.forEncryption(key).encryptBlock(block, 0, ours, 0);
            byte[] back = new byte[16];
            Aes.forDecryption(key).decryptBlock(expected, 0, back, 0);
            if (!Arrays.equals(expected, ours)) {
                problem = "encryption differs from AES/ECB";
            } else if (!Arrays.equals(block, back)) {
                problem = "decryption does not undo AES/ECB";
            }
        }
        report("AES block, " + keyBytes * 8 + "-bit keys", problem);
    }

    /**
     * Sealed by the runtime's cipher, as the packer seals: the tags (the loader's own, the one made of the
     * runtime's SHA-256, the runtime's HmacSHA256) and the plaintext must be the same.
     */
    private static String compare(OwnCipher own, RuntimeCipher runtime, Mac mac, int blob, byte[] plain)
            throws Exception {
        byte[] sealed = runtime.cipherFor(Cipher.ENCRYPT_MODE, blob).doFinal(plain);
        mac.update(new byte[] {(byte) (blob >>> 24), (byte) (blob >>> 16), (byte) (blob >>> 8), (byte) blob});
        byte[] expected = mac.doFinal(sealed);
        if (!Arrays.equals(own.tag(blob, sealed, sealed.length), expected)) {
            return "blob " + blob + ": the loader's own tag differs from HmacSHA256";
        }
        if (!Arrays.equals(runtime.tag(blob, sealed, sealed.length), expected)) {
            return "blob " + blob + ": the tag made of the runtime's SHA-256 differs from HmacSHA256";
        }
        byte[] opened = new byte[sealed.length];
        int length = own.decrypt(blob, sealed, sealed.length, opened);
        if (!Arrays.equals(plain, Arrays.copyOf(opened, length))) {
            return "blob " + blob + ": the plaintext differs";
        }
        return null;
    }

    /**
     * Random bytes in place of a ciphertext are refused by both or by neither:
     * CBC's padding, and a GCM blob too short for its tag (a longer one the
     * runtime refuses by its tag, which the loader leaves to the blob's HMAC).
     */
    private static String refusedAlike(String transformation, OwnCipher own, RuntimeCipher runtime, byte[] sealed) {
        if (transformation.contains("CTR") || (transformation.contains("GCM") && sealed.length >= 16)) {
            return null;
        }
        byte[] out = new byte[sealed.length];
        boolean ownRefused = refuses(own, sealed, out);
        return ownRefused == refuses(runtime, sealed, out) ? null
                : ownRefused ? "refused by the loader's own cipher only" : "refused by the runtime's cipher only";
    }

    private static boolean refuses(BlobPrimitives primitives, byte[] sealed, byte[] out) {
        try {
            primitives.decrypt(7, sealed, sealed.length, out);
            return false;
        } catch (GeneralSecurityException e) {
            return true;
        }
    }

    private static byte[] randomBytes(Random random, int length) {
        byte[] bytes = new byte[length];
        random.nextBytes(bytes);
        return bytes;
    }

    private static int report(String name, String problem) {
        System.out.println(problem == null ? "ok " + name : "FAIL " + name + ": " + problem);
        return problem == null ? 0 : 1;
    }
}
"""}


class OwnCipherGivesTheRuntimesResults(unittest.TestCase):
    def test_each_transformation_and_length(self):
        with tempfile.TemporaryDirectory(prefix="vrel-own-cipher-") as tmp:
            classes = compile_classes(PROBE, Path(tmp) / "probe", classpath=CONFIG["jars"] / "packer.jar")
            classpath = "%s:%s" % (classes, CONFIG["jars"] / "packer.jar")
            for transformation, key_bits, iv_bits in TRANSFORMATIONS:
                with self.subTest(transformation=transformation, key_bits=key_bits, iv_bits=iv_bits):
                    result = subprocess.run(
                        [CONFIG["java"], "-cp", classpath, "vrelrt.loader.cipher.OwnCipherCheck", transformation,
                         str(key_bits), str(iv_bits), str(BLOBS), *map(str, LENGTHS)],
                        capture_output=True, timeout=300)
                    lines = result.stdout.decode().splitlines()
                    failed = [line for line in lines if not line.startswith("ok ")]
                    self.assertEqual(failed, [], result.stderr.decode(errors="replace"))
                    cases = 1 + len(LENGTHS) + ("CTR" in transformation)
                    self.assertEqual(len(lines), cases, result.stderr.decode(errors="replace"))
                    self.assertEqual(result.returncode, 0)


if __name__ == "__main__":
    run_suite(__doc__)
