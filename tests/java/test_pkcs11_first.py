#!/usr/bin/env python3
"""A runtime whose own java.security lists the PKCS#11 provider first,
configured with OpenSC's stock logging module (pkcs11-spy) in front of a
software token (SoftHSM): every call the runtime makes into the token is
written to the module's log, with the bytes it passes. The loader asks the
runtime's own providers only, so the sample, Rhino running a script and an
application that reads its entries only once the loader uses the runtime's
cipher all run as from their jars, and the log holds neither key nor the
bytes of any entry, plain or as decrypted. That the log would show them: a
program of the test's own that asks for a cipher the usual way has its key
in the log. A runtime whose list has lost its own SUN or SunJCE (taken out,
renamed, or another provider in its place) is refused in one line, before
the key block is read, while it still runs the plain jar.

    python3 tests/java/test_pkcs11_first.py --jars OUT_DIR [--java JAVA]
"""

import hashlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import guard_env  # noqa: E402
from java_env import CONFIG, LAUNCHER_JVM_OPTIONS, WATCHED, clean_env, compile_classes, run_suite  # noqa: E402

SPY = Path("/usr/lib/x86_64-linux-gnu/pkcs11-spy.so")
SOFTHSM = Path("/usr/lib/softhsm/libsofthsm2.so")
RHINO = Path("/usr/share/java/js.jar")
SCRIPT = Path(__file__).resolve().parent / "real_apps" / "script.js"
# What the sample and Rhino need, and the token's provider.
MODULES = ("java.base,java.management,jdk.management,jdk.crypto.cryptoki,jdk.crypto.ec,java.compiler,java.desktop,"
           "java.scripting,java.xml")
RUN_SECONDS = 180
# A line of the module's hex dumps: offset, then up to 16 bytes.
DUMP_LINE = re.compile(rb"^ {4}([0-9A-F]{8})  ((?:[0-9A-F]{2} ){1,16})", re.M)
# Asks for a cipher as most code does, by name from the list, with a key the log must then show.
CANARY_KEY = bytes.fromhex("5ca1ab1e0ddba11c0ffee15bad5eed01")
CANARY = {"Canary.java": """import javax.crypto.Cipher;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;

public final class Canary {
    public static void main(String[] args) throws Exception {
        byte[] key = new java.math.BigInteger(args[0], 16).toByteArray();
        Cipher cipher = Cipher.getInstance("AES/CBC/PKCS5Padding");
        cipher.init(Cipher.ENCRYPT_MODE, new SecretKeySpec(key, key.length - 16, 16, "AES"),
                new IvParameterSpec(new byte[16]));
        System.out.println(cipher.getProvider().getName() + " " + cipher.doFinal(new byte[32]).length);
    }
}
"""}


def logged_buffers(log):
    """Every buffer the module dumped, as bytes."""
    buffers = []
    for offset, hex_bytes in DUMP_LINE.findall(log.read_bytes()):
        if offset == b"00000000":
            buffers.append(bytearray())
        buffers[-1] += bytes.fromhex(hex_bytes.decode())
    return [bytes(b) for b in buffers]


def entry_forms(jar):
    """Each entry of the jar, plain and deflated as the packer seals it, whole and the first and last 32 bytes."""
    forms = {}
    with zipfile.ZipFile(jar) as app:
        for info in app.infolist():
            if info.is_dir():
                continue
            plain = app.read(info)
            for kind, data in (("", plain), (", deflated", zlib.compress(plain, 9))):
                if len(data) >= 16:
                    name = info.filename + kind
                    forms.update({name: data, name + ", first 32 bytes": data[:32], name + ", last 32 bytes": data[-32:]})
    return forms


def key_forms(shipment):
    """The password, the master key and the keys derived from it, and the MAC key as HMAC pads it."""
    forms = dict(shipment.secrets)
    forms.update({"MAC key, HMAC " + name: form for name, form in guard_env.padded(shipment.secrets["MAC key"]).items()})
    password = shipment.fields[3]
    forms["password's SHA-256"] = hashlib.sha256(password).digest()
    return forms


class Runtime:
    """A jlinked runtime of the test's own whose java.security lists the
    logging module's PKCS#11 provider first, a token, and the log."""

    def __init__(self, folder, edit=lambda listed, spy: listed, like=None):
        tokens = folder / "tokens"
        tokens.mkdir()
        self.softhsm_conf = folder / "softhsm2.conf"
        self.softhsm_conf.write_text("directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n"
                                     % tokens)
        subprocess.run(["softhsm2-util", "--init-token", "--free", "--label", "vrel-test", "--pin", "1234",
                        "--so-pin", "5678"], check=True, capture_output=True, env=self.env(), timeout=60)
        # Session keys the token accepts without a login, so the provider really serves.
        spy_conf = folder / "spy.cfg"
        spy_conf.write_text("name = Spy\nlibrary = %s\nslotListIndex = 0\n"
                            "attributes(*,CKO_SECRET_KEY,*) = {\n  CKA_PRIVATE = false\n}\n" % SPY)
        self.home = folder / "jre"
        if like is None:
            guard_env.link_runtime(self.home, MODULES)
            self.listed, self.others = guard_env.provider_list(self.home)
        else:
            # A copy of another's image, its list as jlink made it.
            shutil.copytree(like.home, self.home, symlinks=True)
            self.listed, self.others = like.listed, like.others
        self.spy_provider = "SunPKCS11 %s" % spy_conf
        providers = [self.spy_provider] + edit(list(self.listed), self.spy_provider)
        guard_env.write_provider_list(self.home, providers, self.others)

    def env(self, log=None):
        return clean_env(SOFTHSM2_CONF=str(self.softhsm_conf), PKCS11SPY=str(SOFTHSM),
                         PKCS11SPY_OUTPUT=str(log or self.softhsm_conf.with_name("spy.log")))

    def run(self, args, cwd, stdin=b"", log=None):
        """The runtime as the launcher starts it, the logging module writing to log."""
        return subprocess.run([str(self.home / "bin" / "java"), *LAUNCHER_JVM_OPTIONS, *args], input=stdin,
                              capture_output=True, cwd=cwd, env=self.env(log), timeout=RUN_SECONDS)


FIXTURE = {}


def setUpModule():
    for path in (SPY, SOFTHSM, RHINO):
        if not path.exists():
            raise RuntimeError("%s is missing: tools/install_deps.sh installs it" % path)
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-pkcs11-")
    tmp = Path(FIXTURE["tmp"].name)
    (tmp / "first").mkdir()
    FIXTURE["runtimes"] = {"PKCS#11 listed first": Runtime(tmp / "first")}


def tearDownModule():
    FIXTURE["tmp"].cleanup()


class NothingReachesAProviderListedFirst(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory(prefix="vrel-pkcs11-case-")
        self.addCleanup(tmp.cleanup)
        self.tmp = Path(tmp.name)

    def test_the_log_would_show_a_key_handed_to_the_provider(self):
        runtime = FIXTURE["runtimes"]["PKCS#11 listed first"]
        classes = compile_classes(CANARY, self.tmp / "canary", release=8)
        log = self.tmp / "canary.log"
        ran = runtime.run(["-cp", str(classes), "Canary", "01" + CANARY_KEY.hex()], self.tmp, log=log)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertTrue(ran.stdout.startswith(b"SunPKCS11-Spy "), ran.stdout)
        self.assertTrue(any(CANARY_KEY in buffer for buffer in logged_buffers(log)), "the log lacks the key")

    def test_no_key_and_no_entry_in_the_log(self):
        late_reader = guard_env.late_reader(self.tmp)
        apps = [("sample", CONFIG["jars"] / "sample-app.jar", []), ("Rhino", RHINO, [SCRIPT.name]),
                ("read after the runtime's cipher took over", late_reader, [])]
        for runtime_name, runtime in FIXTURE["runtimes"].items():
            for app, jar, args in apps:
                with self.subTest(runtime=runtime_name, app=app):
                    shipment = guard_env.Shipment(jar, args=args)
                    self.addCleanup(shipment.cleanup)
                    folder = shipment.case_folder()
                    shutil.copy(SCRIPT, folder / SCRIPT.name)
                    plain = runtime.run(["-jar", str(jar), *args], folder, log=folder / "plain-spy.log")
                    log = folder / "spy.log"
                    packed = runtime.run(["-jar", str(shipment.archive), *args], folder, shipment.block, log)
                    self.assertEqual((packed.returncode, packed.stdout, packed.stderr),
                                     (plain.returncode, plain.stdout, plain.stderr))
                    # A short run may end before the loader's lookup has loaded the provider; the late
                    # reader waits for the lookup, which loads it on its way to the runtime's own.
                    if jar == late_reader:
                        self.assertIn(b"C_Initialize", log.read_bytes(), "the provider was never loaded")
                    buffers = logged_buffers(log) if log.exists() else []
                    forms = {**key_forms(shipment), **entry_forms(jar)}
                    found = sorted(name for name, form in forms.items() if any(form in b for b in buffers))
                    self.assertEqual(found, [], "in the logging module's log")


# (case, how the runtime's list is edited, the provider the refusal names).
LOST_PROVIDERS = [
    ("SunJCE taken out", lambda listed, spy: [p for p in listed if p != "SunJCE"], "SunJCE"),
    ("SunJCE renamed", lambda listed, spy: ["SunJCE2" if p == "SunJCE" else p for p in listed], "SunJCE"),
    ("the PKCS#11 provider in SunJCE's place", lambda listed, spy: [spy if p == "SunJCE" else p for p in listed],
     "SunJCE"),
    ("SUN taken out", lambda listed, spy: [p for p in listed if p != "SUN"], "SUN"),
]


class ARuntimeThatLostItsOwnProvidersIsRefused(unittest.TestCase):
    def test_each_refused_in_one_line_before_the_key_block(self):
        shipment = guard_env.Shipment(CONFIG["jars"] / "sample-app.jar")
        self.addCleanup(shipment.cleanup)
        for case, edit, provider in LOST_PROVIDERS:
            with self.subTest(case=case):
                folder = shipment.case_folder()
                runtime = Runtime(_fresh(folder), edit, like=FIXTURE["runtimes"]["PKCS#11 listed first"])
                plain = runtime.run(["-jar", str(CONFIG["jars"] / "sample-app.jar")], folder)
                self.assertEqual(plain.returncode, 0, plain.stderr)
                # A key block that breaks the rule would end in exit code 3 once read: the refusal comes first.
                for block in (shipment.block, b"not a key block"):
                    packed = runtime.run(["-jar", str(shipment.archive)], folder, block)
                    lines = packed.stderr.decode(errors="replace").splitlines()
                    self.assertEqual((packed.returncode, packed.stdout, len(lines)), (WATCHED, b"", 1), packed.stderr)
                    self.assertIn("refusing to run: ", lines[0])
                    self.assertIn("does not list its own %s provider" % provider, lines[0])


def _fresh(folder):
    made = folder / "runtime"
    made.mkdir()
    return made


if __name__ == "__main__":
    run_suite(__doc__)
