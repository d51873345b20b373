#!/usr/bin/env python3
"""A runtime whose java.security lists first a provider of the test's own
(recording_provider/, a module linked into the runtime) that writes down
every service it is asked for and answers none. Listed calling itself
SunJCE, it is the provider the runtime gives for that name, which the loader
must not take for the runtime's own; listed by a name of its own, it comes
before the runtime's own SUN on the list a cipher's init walks for a random
source unless it is handed SUN's. The sample and an application that reads
its entries only once the loader's lookup has ended run as from their jars,
and the provider is asked for nothing. That it would be written down: a
canary of the test's own that asks the list for a cipher the usual way is.

    python3 tests/java/test_recording_provider.py --jars OUT_DIR [--java JAVA]
"""

import subprocess
import tempfile
import unittest
from pathlib import Path

import guard_env
from java_env import CONFIG, LAUNCHER_JVM_OPTIONS, clean_env, compile_classes, run_suite

SOURCES = Path(__file__).resolve().parent / "recording_provider"
PROVIDER_CLASS = "vreltest.recorder.RecordingProvider"
# What the sample needs, and the provider's module.
MODULES = "java.base,java.management,jdk.management,vreltest.recorder"
LOG_VARIABLE = "VREL_RECORDER_LOG"
RUN_SECONDS = 180
# (case, the name the provider listed first gives itself)
LISTED_FIRST = [
    ("a provider calling itself SunJCE", "SunJCE"),
    ("a provider of a name of its own", "Recorder"),
]
# Asks the list for a cipher and, by an init without a random source, for the default random source.
CANARY = {"Canary.java": """import javax.crypto.Cipher;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;

public final class Canary {
    public static void main(String[] args) throws Exception {
        Cipher cipher = Cipher.getInstance("AES/CBC/PKCS5Padding");
        cipher.init(Cipher.ENCRYPT_MODE, new SecretKeySpec(new byte[16], "AES"), new IvParameterSpec(new byte[16]));
        System.out.println(cipher.getProvider().getName() + " " + cipher.doFinal(new byte[32]).length);
    }
}
"""}
CANARY_ASKS = ["asked for Cipher AES/CBC/PKCS5Padding, answered none",
               "asked for SecureRandom RecordedRandom, answered none"]


def recorded(log):
    return log.read_text().splitlines() if log.exists() else []


def asked(log):
    """What the provider was asked for, in order; what else it wrote (its making) left out."""
    return [line for line in recorded(log) if line.startswith("asked ")]


class Runtime:
    """A runtime of the test's own: this JDK with the provider's module, the
    provider listed first under the name given, the runtime's own list after it."""

    def __init__(self, folder, modules, name):
        self.home = folder / "jre"
        guard_env.link_runtime(self.home, MODULES, modules)
        listed, others = guard_env.provider_list(self.home)
        guard_env.write_provider_list(self.home, ["%s %s" % (PROVIDER_CLASS, name)] + listed, others)

    def run(self, args, cwd, log, stdin=b""):
        """The runtime as the launcher starts it, the provider writing to log."""
        return subprocess.run([str(self.home / "bin" / "java"), *LAUNCHER_JVM_OPTIONS, *args], input=stdin,
                              capture_output=True, cwd=cwd, env=clean_env(**{LOG_VARIABLE: str(log)}),
                              timeout=RUN_SECONDS)


FIXTURE = {}


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-recorder-")
    tmp = Path(FIXTURE["tmp"].name)
    modules = tmp / "modules"
    subprocess.run([guard_env.jdk_tool("javac"), "-Xlint:all", "-Werror", "-d", str(modules),
                    *[str(p) for p in sorted(SOURCES.rglob("*.java"))]], check=True, capture_output=True, timeout=300)
    FIXTURE["runtimes"] = {}
    for case, name in LISTED_FIRST:
        folder = tmp / name
        folder.mkdir()
        FIXTURE["runtimes"][case] = (name, Runtime(folder, modules, name))


def tearDownModule():
    FIXTURE["tmp"].cleanup()


class TheProviderListedFirstIsAskedForNothing(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory(prefix="vrel-recorder-case-")
        self.addCleanup(tmp.cleanup)
        self.tmp = Path(tmp.name)

    def test_the_canary_is_written_down_and_the_loader_asks_nothing(self):
        canary = compile_classes(CANARY, self.tmp / "canary", release=8)
        late_reader = guard_env.late_reader(self.tmp)
        shipments = {}
        for app, jar in (("sample", CONFIG["jars"] / "sample-app.jar"),
                         ("read after the loader's lookup ended", late_reader)):
            shipments[app] = guard_env.Shipment(jar)
            self.addCleanup(shipments[app].cleanup)
        for case, (name, runtime) in FIXTURE["runtimes"].items():
            with self.subTest(runtime=case, app="canary"):
                log = self.tmp / ("canary-%s.log" % name)
                ran = runtime.run(["-cp", str(canary), "Canary"], self.tmp, log)
                self.assertEqual((ran.returncode, ran.stdout), (0, b"SunJCE 48\n"), ran.stderr)
                self.assertEqual([line for line in CANARY_ASKS if line not in asked(log)], [], recorded(log))
            for app, shipment in shipments.items():
                with self.subTest(runtime=case, app=app):
                    folder = shipment.case_folder()
                    plain = runtime.run(["-jar", str(shipment.jar)], folder, folder / "plain.log")
                    log = folder / "packed.log"
                    packed = runtime.run(["-jar", str(shipment.archive)], folder, log, shipment.block)
                    self.assertEqual(plain.returncode, 0, plain.stderr)
                    self.assertEqual((packed.returncode, packed.stdout, packed.stderr),
                                     (plain.returncode, plain.stdout, plain.stderr))
                    # A short run may end before the loader's lookup reaches the provider; the late
                    # reader waits for the lookup, which meets the provider on its way to the runtime's own.
                    if shipment.jar == late_reader:
                        self.assertIn("made, named " + name, recorded(log))
                    self.assertEqual(asked(log), [], "what the provider listed first was asked for")


if __name__ == "__main__":
    run_suite(__doc__)
