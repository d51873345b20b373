"""A shipment as the vendor's guide makes it: vrel-pack.jar --runtime with a
Windows image (linked here from Windows jmods, its bin/java.exe the relay),
then the exe signed after packing with Debian's osslsigncode and a
self-signed certificate the test makes. The signed exe passes the image
checks and its signature verifies; it runs under Wine, under its own name
and renamed, on the shipment's own jre/; packing again over it writes an
exe with no signature."""
import pathlib
import shutil
import subprocess
import sys
import unittest

from relay_env import RELAY, RelayServer, lines, marked_folder
from wine_env import ARCHIVE, ROOT, SAMPLE_KEY, TREE, built_in, wine

sys.path.insert(0, str(ROOT / "tests" / "image"))
sys.path.insert(0, str(ROOT / "tests" / "java"))
import check_image  # noqa: E402
import runtime_images  # noqa: E402

PACK_JAR = TREE / "vrel-pack.jar"
SHIPMENT_LIST = built_in.SHIPMENT_LIST
APP_JAR = TREE / "jars" / "sample-app.jar"
SAMPLE_OUTPUT = ["sample app started with 0 argument(s)",
                 "greeting: Hello from a resource inside the sample application.",
                 "edition: resource edition 1"]


def run(command, **options):
    return subprocess.run([str(word) for word in command], capture_output=True, timeout=300, **options)


def self_signed(folder):
    """A key and a certificate for it, as a vendor tries signing before buying one: (key, certificate)."""
    key, certificate = folder / "vendor-key.pem", folder / "vendor-cert.pem"
    made = run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate,
                "-days", "2", "-subj", "/CN=Signed shipment test"])
    assert made.returncode == 0, made.stderr
    return key, certificate


def verify(exe, certificate):
    return run(["osslsigncode", "verify", "-CAfile", certificate, "-in", exe])


def sample_password():
    return SAMPLE_KEY.read_text().splitlines()[3]


class SignedShipment(unittest.TestCase):
    def setUp(self):
        if runtime_images.jmods("java") is None:
            self.skipTest("this JDK has no jmods to link a Windows image from")
        self._marked = marked_folder("signed")
        self.folder = pathlib.Path(self._marked.name)

    def tearDown(self):
        self._marked.cleanup()

    def pack(self, out, image):
        packed = run(["java", "-jar", PACK_JAR, "--jar", APP_JAR, "--key-file", SAMPLE_KEY, "--out", out,
                      "--runtime", image])
        self.assertEqual(packed.returncode, 0, packed.stderr)
        return lines(packed.stderr)

    def launch(self, shipment, exe_name):
        with RelayServer(shipment / "jre" / "bin", log_folder=self.folder) as server:
            status, out, err = wine([shipment / exe_name], cwd=shipment, timeout=180)
            if server.connections() > 0:
                server.wait(30)
        return status, lines(out), lines(err)

    def test_signed_after_packing_it_passes_runs_renamed_and_packing_again_drops_the_signature(self):
        options = runtime_images.runtime_options("java", PACK_JAR)
        image = runtime_images.windows_image("java", self.folder / "windows-jre", self.folder / "jmods-work", RELAY,
                                             options)
        shipment = self.folder / "ship"
        self.pack(shipment, image)
        exe = shipment / "launcher.exe"
        key, certificate = self_signed(self.folder)
        signed = self.folder / "signed.exe"
        made = run(["osslsigncode", "sign", "-certs", certificate, "-key", key, "-n", "Pelorand Print", "-h",
                    "sha256", "-in", exe, "-out", signed])
        self.assertEqual(made.returncode, 0, made.stderr)
        shutil.move(signed, exe)

        data = exe.read_bytes()
        self.assertNotEqual(check_image.PE(data).directory(check_image.SECURITY_DIRECTORY), (0, 0))
        rows = check_image.check(data, password=sample_password())
        self.assertEqual([row for row in rows if row[1] != row[2]], [])
        self.assertEqual(verify(exe, certificate).returncode, 0)

        for name in ("launcher.exe", "Pelorand Print.exe"):
            with self.subTest(name):
                if name != exe.name:
                    shutil.copy(exe, shipment / name)
                status, out, err = self.launch(shipment, name)
                self.assertEqual((status, out[:len(SAMPLE_OUTPUT)], err), (0, SAMPLE_OUTPUT, []))
        (shipment / "Pelorand Print.exe").unlink()

        said = self.pack(shipment, image)
        self.assertTrue(any("replaced" in line and "launcher.exe" in line for line in said), said)
        self.assertIn("packer: warning: %s was signed, and the launcher that replaces it is not: sign the new one"
                      " before it is shipped" % exe, said)
        repacked = exe.read_bytes()
        self.assertEqual(check_image.PE(repacked).directory(check_image.SECURITY_DIRECTORY), (0, 0))
        self.assertNotEqual(verify(exe, certificate).returncode, 0)
        self.assertEqual(sorted(p.name for p in shipment.iterdir()), ["jre", "launcher.exe", ARCHIVE, SHIPMENT_LIST])


if __name__ == "__main__":
    unittest.main()
