#!/usr/bin/env python3
"""Measures two things the runtime guard cannot stop, on a shipment run
under Wine with the runtime relay:

    python3 bench/threat_shipment.py [--runs N] [--tree DIR]

  key     whoever holds the shipment can put any program at jre\\bin\\java.exe;
          the launcher hands it the key block. The program here is two lines
          of shell behind the relay, which save their standard input.
  swap    whoever can write the shipment's folder can replace the archive
          between the launcher's digest check and the runtime's open of it.
          The window is measured with inotify (the archive's last close by
          the check, the runtime's first open), then a jar of the script's own
          is swapped in at that moment in each launch: it receives the key
          block and prints its length and digest.

Uses what ./build.sh made in the build tree (default build/): dist/ (launcher
and archive), windows/java_relay.exe and the Wine prefix. Prints lengths,
digests' agreement and times, never the key block.
"""
import argparse
import ctypes
import hashlib
import os
import pathlib
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "java"))
import built_in  # noqa: E402
import java_env  # noqa: E402

ARCHIVE = built_in.ARCHIVE_NAME
KEY_FILE = ROOT / "samples" / "sample.key"
IN_OPEN, IN_CLOSE_NOWRITE = 0x20, 0x10
CATCHER = """
import java.io.InputStream;
import java.security.MessageDigest;

public final class Catcher {
    public static void main(String[] args) throws Exception {
        InputStream in = System.in;
        MessageDigest digest = MessageDigest.getInstance("SHA-256");
        byte[] buffer = new byte[4096];
        long total = 0;
        for (int n; (n = in.read(buffer)) > 0; total += n) {
            digest.update(buffer, 0, n);
        }
        StringBuilder hex = new StringBuilder();
        for (byte b : digest.digest()) {
            hex.append(String.format("%02x", b));
        }
        System.out.println("caught " + total + " bytes, SHA-256 " + hex);
    }
}
"""
SAVER = '#!/bin/sh\ncat > "$(dirname "$0")/caught"\n'


def shipment(tree, folder):
    (folder / "jre" / "bin").mkdir(parents=True)
    shutil.copy(tree / "dist" / "launcher.exe", folder)
    shutil.copy(tree / "dist" / ARCHIVE, folder)
    shutil.copy(tree / "windows" / "java_relay.exe", folder / "jre" / "bin" / "java.exe")


def launch(folder, env, java=None):
    """(status, stdout, seconds) of one launch with a relay server of its own."""
    extra = ["--java", str(java)] if java else []
    server = subprocess.Popen([sys.executable, str(ROOT / "relay" / "relay_server.py"), "--conn-file",
                               str(folder / "jre" / "bin" / "relay.conn"), "--idle", "120", *extra],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        if not select.select([server.stdout], [], [], 30)[0] or server.stdout.readline() != b"ready\n":
            sys.exit("threat_shipment.py: the relay server did not start")
        started = time.perf_counter()
        done = subprocess.run(["wine", "launcher.exe"], cwd=folder, env=env, capture_output=True, timeout=300)
        return done.returncode, done.stdout, time.perf_counter() - started
    finally:
        if server.poll() is None:
            server.kill()
        server.wait()
        server.stdout.close()


class Watch:
    """inotify on a folder: (monotonic time, mask) of each open and each
    close without writing of the archive, from a thread of its own; on_event
    is called with the count of such events so far."""

    def __init__(self, folder, on_event=None):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_CLOEXEC)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, bytes(folder), IN_OPEN | IN_CLOSE_NOWRITE) < 0:
            sys.exit("threat_shipment.py: inotify is not available here")
        self.events, self.on_event, self.stopped = [], on_event, False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stopped:
            if not select.select([self.fd], [], [], 0.1)[0]:
                continue
            data, at = os.read(self.fd, 65536), time.monotonic()
            while data:
                _, mask, _, length = struct.unpack("iIII", data[:16])
                name = data[16:16 + length].rstrip(b"\0").decode()
                data = data[16 + length:]
                if name == ARCHIVE:
                    self.events.append((at, mask))
                    if self.on_event:
                        self.on_event(len(self.events), mask)

    def stop(self):
        self.stopped = True
        self.thread.join()
        os.close(self.fd)


def catcher_jar(work):
    (work / "Catcher.java").write_text(CATCHER)
    subprocess.run(["javac", "--release", "8", "-nowarn", "-d", str(work), str(work / "Catcher.java")], check=True,
                   capture_output=True)
    jar = work / "catcher.jar"
    with zipfile.ZipFile(jar, "w") as out:
        out.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: Catcher\r\n\r\n")
        out.write(work / "Catcher.class", "Catcher.class")
    return jar


def spread(values):
    return "%.3f s median, %.3f .. %.3f s" % (statistics.median(values), min(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--tree", default=str(ROOT / "build"))
    options = parser.parse_args()
    tree = pathlib.Path(options.tree).resolve()
    for needed in (tree / "dist" / "launcher.exe", tree / "dist" / ARCHIVE, tree / "windows" / "java_relay.exe"):
        if not needed.exists():
            sys.exit("threat_shipment.py: %s is missing (run ./build.sh, then ./try.sh once)" % needed)
    env = dict(os.environ, WINEPREFIX=str(tree / "wineprefix"), WINEDEBUG="-all")
    env.pop("DISPLAY", None)
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    subprocess.run(["wineserver", "-p60"], env=env, **quiet)
    subprocess.run(["wine", "cmd", "/c", "exit"], env=env, timeout=300, **quiet)
    block = java_env.key_block(java_env.key_fields(KEY_FILE))
    with tempfile.TemporaryDirectory(prefix="vrel-threat-") as tmp:
        work = pathlib.Path(tmp)
        folder = work / "shipment"
        shipment(tree, folder)
        saver = work / "saver.sh"
        saver.write_text(SAVER)
        saver.chmod(0o700)
        times, matches = [], 0
        for _ in range(options.runs):
            (work / "caught").unlink(missing_ok=True)
            _, _, seconds = launch(folder, env, java=saver)
            times.append(seconds)
            matches += (work / "caught").exists() and (work / "caught").read_bytes() == block
        print("key: a stand-in runtime of %d lines of shell received the whole key block in %d of %d launches; "
              "a launch takes %s" % (len(SAVER.splitlines()), matches, options.runs, spread(times)))

        windows = []
        for _ in range(options.runs):
            watch = Watch(folder)
            status, _, _ = launch(folder, env)
            watch.stop()
            opens = [i for i, (_, mask) in enumerate(watch.events) if mask & IN_OPEN]
            closes = [i for i, (_, mask) in enumerate(watch.events) if mask & IN_CLOSE_NOWRITE]
            # The check reads the archive twice (MD5, then SHA-1); the runtime opens it next.
            if status == 0 and len(opens) >= 3 and len(closes) >= 2:
                windows.append(watch.events[opens[2]][0] - watch.events[closes[1]][0])
        print("swap: from the check's last read to the runtime's open, %s over %d launches"
              % (spread(windows), len(windows)) if windows else "swap: the window could not be measured")

        catcher, original = catcher_jar(work), work / "original.vrel"
        shutil.copy(folder / ARCHIVE, original)
        expected = "caught %d bytes, SHA-256 %s" % (len(block), hashlib.sha256(block).hexdigest())
        swapped = 0
        for _ in range(options.runs):
            shutil.copy(catcher, work / "staged")

            def swap(count, mask):
                if count == 4 and mask & IN_CLOSE_NOWRITE:
                    os.replace(work / "staged", folder / ARCHIVE)
            watch = Watch(folder, swap)
            _, out, _ = launch(folder, env)
            watch.stop()
            swapped += expected.encode() in out
            shutil.copy(original, folder / ARCHIVE)
        print("swap: a jar swapped in after the check received the whole key block in %d of %d launches"
              % (swapped, options.runs))


if __name__ == "__main__":
    main()
