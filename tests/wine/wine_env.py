"""Running the real launcher under Wine: the prefix's server, runs whose
output ends with their process, shipments in temporary folders, the
stand-in runtime, launcher variants built for other archives, and the
platform's own texts to compare with.

Environment: LAUNCHER_TEST_TREE, the build tree that ./build.sh filled for the
tests (it holds dist/launcher.exe, windows/fake_java.exe and the Wine prefix).
"""
import os
import pathlib
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))
import built_in  # noqa: E402

TREE = pathlib.Path(os.environ.get("LAUNCHER_TEST_TREE", ROOT / "build" / "test"))
WINDOWS = TREE / "windows"
SAMPLE_KEY = ROOT / "samples" / "sample.key"
# The launcher's built-in archive name and command line, from their one home;
# the unit tests hold them to the values the launcher must have.
ARCHIVE = built_in.ARCHIVE_NAME
BUILT_IN_COMMAND_LINE = built_in.COMMAND_LINE


def wine_environment(extra=None):
    env = dict(os.environ)
    env.update({"WINEPREFIX": str(TREE / "wineprefix"), "WINEDEBUG": "-all"})
    env.pop("DISPLAY", None)
    env.update(extra or {})
    return env


def clean_wine_environment(extra):
    """Wine's environment with none of the runtime's option variables, in any
    spelling, but those in EXTRA: what a test sets is all the runtime gets."""
    names = {name.lower() for name in built_in.OPTION_VARIABLES}
    env = {k: v for k, v in wine_environment().items() if k.lower() not in names}
    env.update(extra)
    return env


def start_wine_session():
    """Starts this tree's Wine server and its system processes (services.exe
    and the rest) with none of our descriptors, unless a server is up, as
    under ./test.sh. Else each Windows program that finds no server starts
    them anew, which costs seconds on a loaded machine, and they keep its
    standard error (see communicate_until_exit)."""
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    # Exits 2 when a server for the prefix is up already; ours outlives the
    # suite's longest pause between Wine runs, and then ends by itself.
    started = subprocess.run(["wineserver", "-p60"], env=wine_environment(), timeout=60, **quiet)
    if started.returncode == 0:
        subprocess.run(["wine", "cmd", "/c", "exit"], env=wine_environment(), timeout=300, **quiet)


def communicate_until_exit(process, timeout):
    """(standard output, standard error) that PROCESS, started with both
    piped, writes until it exits; its exit status is set. Not until both
    pipes close: a Windows program that finds no Wine server starts one,
    whose system processes keep its standard error until the server ends,
    which other suites' Wine runs in the prefix can put off for minutes."""
    deadline = time.monotonic() + timeout
    output = {process.stdout.fileno(): bytearray(), process.stderr.fileno(): bytearray()}
    reading = set(output)
    exit_fd = os.pidfd_open(process.pid)
    try:
        exited = False
        while reading:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                process.kill()
                raise subprocess.TimeoutExpired(process.args, timeout)
            # Once it has exited, what it wrote is in the pipes already: read
            # until they are empty.
            ready = select.select(list(reading) + ([] if exited else [exit_fd]), [], [], 0 if exited else remaining)[0]
            if exited and not ready:
                break
            exited = exited or exit_fd in ready
            for fd in reading.intersection(ready):
                chunk = os.read(fd, 65536)
                if chunk:
                    output[fd] += chunk
                else:
                    reading.discard(fd)
    finally:
        os.close(exit_fd)
    process.wait(max(1, deadline - time.monotonic()))
    return bytes(output[process.stdout.fileno()]), bytes(output[process.stderr.fileno()])


def wine(args, cwd, env=None, timeout=300, stdin=subprocess.DEVNULL):
    """Runs a Windows program; gives (exit status, stdout bytes, stderr bytes)."""
    done = subprocess.run(["wine"] + [str(a) for a in args], cwd=cwd, env=wine_environment(env),
                          stdin=stdin, capture_output=True, timeout=timeout)
    return done.returncode, done.stdout, done.stderr


def windows_path(path):
    """The name Wine gives a Unix path: drive Z:, backslashes."""
    return "Z:" + str(path).replace("/", "\\")


def probe(*args):
    status, out, _ = wine([WINDOWS / "platform_probe.exe"] + list(args), cwd=WINDOWS)
    return out.decode("utf-8")


def message(code):
    """The platform's text for a Windows error number, formed as the launcher forms it."""
    return probe("message", str(code))


def key_block(key_file=SAMPLE_KEY):
    lines = pathlib.Path(key_file).read_bytes().replace(b"\r\n", b"\n").split(b"\n")[:4]
    return b"".join(line + b"\r\n" for line in lines)


def build_launcher(out, env=None, **options):
    """A launcher for other settings: options as ./build.sh takes them, env
    added to its environment."""
    args = [str(ROOT / "build.sh"), "--out", str(out)]
    for name, value in options.items():
        args += ["--" + name.replace("_", "-"), str(value)]
    env = dict(os.environ, LAUNCHER_BUILD_DIR=str(TREE / "variants"), **(env or {}))
    done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        raise RuntimeError("build.sh failed: " + done.stderr)
    return pathlib.Path(out)


class Shipment:
    """A folder as a user would have it: launcher, archive, jre\\bin\\java."""

    def __init__(self, folder, launcher=TREE / "dist" / "launcher.exe",
                 archive=TREE / "dist" / ARCHIVE, java=("java.exe",)):
        self.folder = pathlib.Path(folder)
        self.launcher = self.folder / "launcher.exe"
        shutil.copy(launcher, self.launcher)
        if archive is not None:
            shutil.copy(archive, self.folder / ARCHIVE)
        self.bin = self.folder / "jre" / "bin"
        self.bin.mkdir(parents=True)
        for name in java:
            shutil.copy(WINDOWS / "fake_java.exe", self.bin / name)

    def run(self, args=(), env=None, cwd=None, timeout=300):
        return wine([self.launcher] + list(args), cwd=cwd or self.folder, env=env, timeout=timeout)

    def run_in_cmd(self, pathext, env=None):
        """Through cmd, the one way to give a Windows program another PATHEXT under Wine."""
        command = "set PATHEXT=%s&& launcher.exe" % pathext
        return wine(["cmd", "/c", command], cwd=self.folder, env=env)


def report(stdout):
    """The stand-in runtime's report: key, value pairs; env entries as a list;
    the narrow values asked for by FAKE_JAVA_NARROW as {name: bytes}."""
    fields = {"env": [], "narrow": {}}
    for line in stdout.decode("utf-8", "replace").splitlines():
        key, _, value = line.partition("=")
        if key == "env":
            fields["env"].append(value)
        elif key == "narrow":
            name, _, data = value.partition("=")
            fields["narrow"][name] = bytes.fromhex(data)
        elif key in ("cmdline", "module", "startup-flags", "show-window", "error-mode", "stdin", "stdin-end"):
            fields[key] = value
    return fields


def first_line(stderr):
    return stderr.decode("utf-8", "replace").split("\n", 1)[0]


class WineTestCase(unittest.TestCase):
    def setUp(self):
        self._folder = tempfile.TemporaryDirectory(prefix="launcher-wine-")
        self.folder = pathlib.Path(self._folder.name)

    def tearDown(self):
        self._folder.cleanup()

    def assertFails(self, result, text):
        status, _, stderr = result
        self.assertEqual(status, 2, stderr)
        self.assertEqual(first_line(stderr), "panic: " + text)
