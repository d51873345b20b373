#!/usr/bin/env python3
"""Runs the loader inside a runtime of the test's own, lets the application
start and finish, then dumps that runtime's whole heap (garbage included,
nothing ever collected) and looks in it for every class file of the original
jar, whole and in slices, for every entry as it is once decrypted but not
yet inflated (deflated as the packer deflates it), and for the password and
the master key in every form they could take. None may be there; the cipher
key, which the running application needs, a byte array the harness dropped,
and the deflated form of an entry as the archive holds it under its cipher
must be, or the scan would prove nothing.

    python3 tests/java/test_heap_scan.py --jars OUT_DIR [--java JAVA]
"""

import hashlib
import os
import subprocess
import sys
import unittest
import zipfile
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import guard_env  # noqa: E402
from java_env import CONFIG, LAUNCHER_JVM_OPTIONS, clean_env, run_suite  # noqa: E402

# Nothing is collected, so every array the loader ever made is in the dump
# unless it was cleared.
NO_COLLECTION = ["-XX:+UnlockExperimentalVMOptions", "-XX:+UseEpsilonGC", "-Xmx1g"]
# A jar of this machine with many classes, several of which its main loads.
MAVEN_JARS = ["/usr/share/java/maven3-artifact.jar", "/usr/share/java/maven-artifact.jar"]
MAVEN_ARGS = ["1.0", "1.0.1-SNAPSHOT"]
# HMAC takes a password of up to 64 bytes as its key and a longer one through
# its SHA-256.
PASSWORDS = [
    ("short password", "Heap-canary-\u00e4-3b1f-77d0".encode()),
    ("long password beyond ASCII",
     "Heap-canary-l\u00e4ng-\u043f\u0430\u0440\u043e\u043b\u044c-\u9375-\U0001f511-4b8e-0d2f-77c1-e3a9-5f60".encode()),
]
TRANSFORMATIONS = [(b"AES/CBC/PKCS5Padding", b"128", b"128"), (b"AES/CTR/NoPadding", b"256", b"128"),
                   (b"AES/GCM/NoPadding", b"192", b"96")]


def applications(folder):
    apps = [("sample", CONFIG["jars"] / "sample-app.jar", []),
            ("read after the runtime's cipher took over", guard_env.late_reader(folder), [])]
    maven = next((Path(p) for p in MAVEN_JARS if Path(p).exists()), None)
    if maven:
        apps.append(("Maven artifact", maven, MAVEN_ARGS))
    return apps


def deflated_forms(jar):
    """Each entry of the jar as the packer deflates it before sealing (zlib at its
    best compression), whole and its first and last 64 bytes: what the loader holds
    once it has decrypted an entry and not yet inflated it."""
    forms = {}
    with zipfile.ZipFile(jar) as app:
        for info in app.infolist():
            if not info.is_dir():
                data = zlib.compress(app.read(info), 9)
                name = info.filename + ", deflated"
                forms.update({name: data, name + ", first 64 bytes": data[:64], name + ", last 64 bytes": data[-64:]})
    return forms


def decrypted_blob(shipment, name):
    """The entry's blob from the archive, decrypted by openssl under the archive's own
    cipher key and the blob's IV: its deflated plaintext, as the loader sees it."""
    with zipfile.ZipFile(shipment.jar) as app:
        # Blobs are numbered in the jar's own entry order, each name once.
        files = list(dict.fromkeys(info.filename for info in app.infolist() if not info.is_dir()))
    blob = files.index(name) + 1
    with zipfile.ZipFile(shipment.archive) as packed:
        sealed = packed.read("VREL-INF/data/%d" % blob)[:-32]
    transformation, key_bits, iv_bits = (field.decode() for field in shipment.fields[:3])
    iv = guard_env.expand(shipment.secrets["IV key"], b"vrel iv %d" % blob, int(iv_bits) // 8)
    mode = transformation.split("/")[1].lower()
    if mode == "gcm":
        # GCM's keystream is CTR's from the block after J0 (a 96-bit IV, then 1); its tag follows the text.
        mode, iv, sealed = "ctr", iv + (2).to_bytes(4, "big"), sealed[:-16]
    return subprocess.run(["openssl", "enc", "-d", "-aes-%s-%s" % (key_bits, mode), "-K",
                           shipment.secrets["cipher key"].hex(), "-iv", iv.hex()],
                          input=sealed, capture_output=True, check=True).stdout


def must_be_gone(shipment):
    password = shipment.fields[3]
    forms = {name: form for name, form in shipment.secrets.items() if name.startswith(("password", "master"))}
    hmac_key = password if len(password) <= 64 else hashlib.sha256(password).digest()
    if hmac_key is not password:
        forms["password's SHA-256"] = hmac_key
    forms.update({"password, HMAC " + name: form for name, form in guard_env.padded(hmac_key).items()})
    forms.update({"master key, HMAC " + name: form
                  for name, form in guard_env.padded(shipment.secrets["master key"]).items()})
    forms.update(shipment.classes)
    forms.update(deflated_forms(shipment.jar))
    return forms


class LeavesNothingInTheHeap(unittest.TestCase):
    def test_no_class_file_and_no_password_once_the_application_ran(self):
        harness_folder = guard_env.Shipment(CONFIG["jars"] / "sample-app.jar")
        self.addCleanup(harness_folder.cleanup)
        harness = guard_env.build_jar(harness_folder.folder, guard_env.HARNESS, ["Main-Class: LoaderHarness"])
        cases = [(app, jar, args, password_name, password, cipher)
                 for app, jar, args in applications(harness_folder.folder) for password_name, password in PASSWORDS
                 for cipher in TRANSFORMATIONS[:1 if password_name != PASSWORDS[0][0] else None]]
        for case, (shipment, dump, marker) in zip(cases, guard_env.in_parallel(
                lambda case: self.dump(harness, *case), cases)):
            app, _, _, password_name, _, cipher = case
            with self.subTest(app=app, password=password_name, cipher=cipher[0].decode()):
                self.assertIn(marker, dump, "an array the harness dropped is missing: the dump holds no garbage")
                self.assertIn(shipment.secrets["cipher key"], dump, "the running application's cipher key is "
                                                                    "missing: the scan looks for the wrong bytes")
                entry = next(name for name in shipment.classes if name.endswith(".class"))
                with zipfile.ZipFile(shipment.jar) as app:
                    expected = zlib.compress(app.read(entry), 9)
                self.assertEqual(decrypted_blob(shipment, entry), expected,
                                 "the archive holds %s deflated otherwise: the scan looks for the wrong bytes"
                                 % entry)
                found = [name for name, form in must_be_gone(shipment).items() if form in dump]
                self.assertEqual(found, [], "left in the heap")

    def dump(self, harness, app, jar, args, password_name, password, cipher):
        shipment = guard_env.Shipment(jar, fields=[*cipher, password], args=args)
        self.addCleanup(shipment.cleanup)
        folder = shipment.case_folder()
        heap = folder / "heap.hprof"
        marker = os.urandom(48)
        ran = subprocess.run([CONFIG["java"], *LAUNCHER_JVM_OPTIONS, *NO_COLLECTION, "-cp", str(harness),
                              "LoaderHarness", str(shipment.archive), "dump", str(heap), marker.hex(), *args],
                             input=shipment.block, capture_output=True, cwd=folder, env=clean_env(), timeout=300)
        if ran.returncode != 0:
            raise AssertionError("%s did not run: %s" % (app, ran.stderr.decode(errors="replace")))
        data = heap.read_bytes()
        heap.unlink()
        return shipment, data, marker


if __name__ == "__main__":
    run_suite(__doc__)
