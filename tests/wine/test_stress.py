"""The real launcher under Wine, many times over and with a large key block:
every run ends as it should, and nothing piles up in the Wine server."""
import hashlib
import os
import pathlib
import subprocess
import time
import unittest

from wine_env import ARCHIVE, TREE, Shipment, WineTestCase, first_line, key_block, report, wine_environment

LAUNCHES = 200
WARM_UP = 10
# The server's own allocator keeps some of what it has used; a leak of one
# object per launch would be far above either.
RSS_SLACK_KB = 2048
FD_SLACK = 4

# (name, environment for the stand-in runtime, exit status, report's first line or None)
MODES = (
    ("reads", {}, 0, None),
    ("exit 1", {"FAKE_JAVA_EXIT": "1"}, 2, "panic: exit status 1"),
    ("noread", {"FAKE_JAVA_MODE": "noread"}, 0, None),
    ("exit 0x10000", {"FAKE_JAVA_EXIT": "65536"}, 2, "panic: exit status 0x10000"),
    ("closein", {"FAKE_JAVA_MODE": "closein"}, 0, None),
    ("sleep", {"FAKE_JAVA_MODE": "sleep", "FAKE_JAVA_SLEEP_MS": "20"}, 0, None),
    ("noread, exit 3", {"FAKE_JAVA_MODE": "noread", "FAKE_JAVA_EXIT": "3"}, 2, "panic: exit status 3"),
)


def prefix():
    return pathlib.Path(wine_environment()["WINEPREFIX"])


def wineserver_pid():
    """The server of this prefix: its working directory is named after the
    prefix's device and inode."""
    info = prefix().stat()
    name = "server-%x-%x" % (info.st_dev, info.st_ino)
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if not (entry / "comm").read_text().startswith("wineserver"):
                continue
            if os.path.basename(os.readlink(entry / "cwd")) == name:
                return int(entry.name)
        except OSError:
            continue
    return None


def server_figures(pid):
    """(resident memory in kB, open descriptors) of the server."""
    status = pathlib.Path("/proc/%d/status" % pid).read_text()
    rss = next(int(line.split()[1]) for line in status.splitlines() if line.startswith("VmRSS:"))
    return rss, len(os.listdir("/proc/%d/fd" % pid))


def leftover_processes(folder):
    """Processes this test started that are still alive: a launcher and its
    runtime both work in the shipment's folder, which is this test's own, so
    any other launcher on the machine is left out."""
    folder = os.path.realpath(folder)
    names = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            cwd = os.readlink(entry / "cwd")
            if cwd != folder and not cwd.startswith(folder + os.sep):
                continue
            command = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode("utf-8", "replace")
        except OSError:
            continue
        names.append(command.strip())
    return names


def settled_figures(pid, folder):
    """The server's figures once the last launch's processes have gone: the
    least of a few samples, as clients still being torn down hold some."""
    for _ in range(50):
        if not leftover_processes(folder):
            break
        time.sleep(0.1)
    samples = []
    for _ in range(5):
        time.sleep(0.3)
        samples.append(server_figures(pid))
    return min(rss for rss, _ in samples), min(fds for _, fds in samples)


class ManyLaunches(WineTestCase):
    def setUp(self):
        super().setUp()
        # Kept up between launches, so that its figures mean something; when
        # no server runs yet, this one ends a minute after the last client.
        # A server started here keeps the descriptors it was given, so none
        # of them is a pipe this test would wait on.
        subprocess.run(["wineserver", "-p60"], env=wine_environment(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        self.shipment = Shipment(self.folder)
        for _ in range(50):
            self.server = wineserver_pid()
            if self.server is not None:
                break
            time.sleep(0.1)
        self.assertIsNotNone(self.server, "no wineserver for %s" % prefix())

    def launch(self, index):
        name, env, status, first = MODES[index % len(MODES)]
        code, out, err = self.shipment.run(env=env, timeout=120)
        where = "launch %d (%s)" % (index, name)
        self.assertEqual(code, status, "%s: %r" % (where, err))
        if first is None:
            self.assertNotIn(b"panic", err, where)
        else:
            self.assertEqual(first_line(err), first, where)
        child = report(out)
        self.assertIn("cmdline", child, where)
        if env.get("FAKE_JAVA_MODE") in (None, "sleep"):
            # Compared as a truth value: a failure must not print the block.
            self.assertTrue(bytes.fromhex(child["stdin"]) == key_block(), where + ": the input is not the block")
            self.assertEqual(child["stdin-end"], "eof", where)

    def test_launches_in_a_row(self):
        for index in range(WARM_UP):
            self.launch(index)
        rss_before, fds_before = settled_figures(self.server, self.folder)
        started = time.monotonic()
        for index in range(LAUNCHES):
            self.launch(index)
        elapsed = time.monotonic() - started
        rss_after, fds_after = settled_figures(self.server, self.folder)
        print("\n%d launches in %.1f s; wineserver: RSS %d -> %d kB, descriptors %d -> %d"
              % (LAUNCHES, elapsed, rss_before, rss_after, fds_before, fds_after))
        self.assertEqual(wineserver_pid(), self.server, "the server was restarted in between")
        self.assertEqual(leftover_processes(self.folder), [])
        self.assertLessEqual(fds_after, fds_before + FD_SLACK)
        self.assertLessEqual(rss_after, rss_before + RSS_SLACK_KB)


class LargeKeyBlock(WineTestCase):
    """A password field of a mebibyte: far more than a pipe holds, and more
    than any archive's key may be, so no shipment can carry it. The
    launcher's own code runs it from a test program of its own
    (tests/wine/big_key_launcher.cpp), given the archive's digests."""
    BLOCK = b"AES/CBC/PKCS5Padding\r\n128\r\n128\r\n" + (b"0123456789abcdef" * 65536) + b"\r\n"

    def shipment(self):
        archive = (TREE / "dist" / ARCHIVE).read_bytes()
        shipment = Shipment(self.folder, launcher=TREE / "windows" / "big_key_launcher.exe")
        return shipment, [hashlib.md5(archive).hexdigest(), hashlib.sha1(archive).hexdigest()]

    def test_child_that_never_reads_ends_the_run(self):
        # Once the child is gone the pending write fails as a broken pipe,
        # which the launcher lets pass: the child's exit code decides.
        shipment, digests = self.shipment()
        status, out, err = shipment.run(args=digests, env={"FAKE_JAVA_MODE": "noread"}, timeout=120)
        self.assertEqual(status, 0, err[:2000])
        self.assertNotIn(b"panic", err)
        self.assertIn("cmdline", report(out))

    def test_child_that_reads_gets_the_whole_block(self):
        shipment, digests = self.shipment()
        status, out, err = shipment.run(args=digests, timeout=120)
        self.assertEqual(status, 0, err[:2000])
        child = report(out)
        received = bytes.fromhex(child["stdin"])
        self.assertEqual(len(received), len(self.BLOCK))
        self.assertTrue(received == self.BLOCK, "the input is not the block")
        self.assertEqual(child["stdin-end"], "eof")


class CrashingChild(WineTestCase):
    def test_access_violation_is_the_exit_status(self):
        # Wine notes the fault on the child's standard error, which is the
        # launcher's too, and runs winedbg --auto, which without a display
        # ends the child at once; the launcher's report follows.
        status, _, err = Shipment(self.folder).run(env={"FAKE_JAVA_MODE": "crash"}, timeout=120)
        self.assertEqual(status, 2, err[:2000])
        reports = [line for line in err.decode("utf-8", "replace").split("\n") if line.startswith("panic: ")]
        self.assertEqual(reports, ["panic: exit status 0xc0000005"], err[:2000])


if __name__ == "__main__":
    unittest.main()
