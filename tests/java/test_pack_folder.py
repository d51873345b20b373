#!/usr/bin/env python3
"""What vrel-pack.jar leaves in its shipment folder, and what it finds
there: a packer killed in the middle of a large jar (SIGKILL, which no
shutdown hook sees) leaves nothing that stops the next run, and the notes
of one cannot make it remove a file outside the folder; of two packers
started together into one folder, one makes the shipment and the other
says so in one line; a dry run changes nothing, not even a time stamp;
replacing a shipment removes what the earlier run wrote and this one does
not, keeps what someone changed or put there since, and says when the exe
it replaces was signed; what stands in the way of a file is named, and
nothing moves.

    python3 tests/java/test_pack_folder.py --jars OUT_DIR --pack-jar JAR [--java JAVA]
"""
import hashlib
import os
import re
import signal
import struct
import subprocess
import tempfile
import time
import zipfile
from pathlib import Path

from java_env import (CONFIG, COMMITTED_KEY, ToolTestCase, built_in, clean_env, key_block, key_fields, rewrite_zip,
                      run_jar, run_suite, wait_until_staged)

ARCHIVE = built_in.ARCHIVE_NAME
LIST = built_in.SHIPMENT_LIST
SHIPMENT = sorted([ARCHIVE, "launcher.exe", LIST])
FIXTURE = {}


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-folder-")
    tmp = Path(FIXTURE["tmp"].name)
    FIXTURE["app"] = application(tmp / "app", [])
    FIXTURE["big"] = application(tmp / "big", [("bulk/part-%03d.bin" % i, os.urandom(500 * 1000)) for i in range(600)])


def tearDownModule():
    FIXTURE["tmp"].cleanup()


def application(folder, extra_entries):
    """The sample with Class-Path lib/extra.jar beside a small such jar, and
    extra entries, stored: gives the main jar."""
    (folder / "lib").mkdir(parents=True)
    with zipfile.ZipFile(folder / "lib" / "extra.jar", "w") as jar:
        jar.writestr("extra.txt", "kept plain\n")
    app = folder / "app.jar"
    rewrite_zip(CONFIG["jars"] / "sample-app.jar", app, lambda name, data: data.replace(
        b"\r\n\r\n", b"\r\nClass-Path: lib/extra.jar\r\n\r\n") if name == "META-INF/MANIFEST.MF" else data)
    if extra_entries:
        with zipfile.ZipFile(app, "a", zipfile.ZIP_STORED) as jar:
            for name, data in extra_entries:
                jar.writestr(name, data)
    return app


def folder():
    return Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))


def command(*args):
    return [CONFIG["java"], "-Xmx256m", "-jar", str(CONFIG["pack_jar"]), *[str(a) for a in args]]


def ship(*args, cwd=None):
    return subprocess.run(command(*args), capture_output=True, env=clean_env(), timeout=300, cwd=cwd)


def listing(top):
    """Every path under top, hidden ones too, with its size and modification
    time, and top's own time: a file made and removed again changes it."""
    if not top.exists():
        return None
    rows = [(".", None, top.stat().st_mtime_ns)]
    for path in sorted(top.rglob("*")):
        info = path.lstat()
        rows.append((str(path.relative_to(top)), info.st_size if path.is_file() else None, info.st_mtime_ns))
    return rows


def names(top):
    return sorted(str(p.relative_to(top)) for p in top.rglob("*") if p.is_file())


def earlier_shipment(out, *extra):
    made = ship("--jar", FIXTURE["app"], "--key-file", COMMITTED_KEY, "--out", out, *extra)
    assert made.returncode == 0, made.stderr
    return made


def runs_as_packed(test, out):
    """The shipment's archive runs the sample from the folder."""
    ran = run_jar(out / ARCHIVE, key_block(key_fields(COMMITTED_KEY)), cwd=out, timeout=300)
    test.assertEqual(ran.returncode, 0, ran.stderr)
    test.assertIn(b"greeting: Hello from a resource", ran.stdout)


def sign(exe):
    """exe with a certificate table declared in its PE header, as a signing tool leaves one."""
    data = bytearray(exe.read_bytes())
    pe = struct.unpack_from("<I", data, 0x3c)[0]
    assert struct.unpack_from("<H", data, pe + 24)[0] == 0x10b, "a PE32 image"
    struct.pack_into("<II", data, pe + 24 + 96 + 8 * 4, len(data), 0x400)
    exe.write_bytes(bytes(data + bytes(0x400)))


class StoppedAndSideBySide(ToolTestCase):
    def test_a_packer_killed_in_the_middle_leaves_nothing_that_stops_the_next(self):
        # Over an earlier shipment, with the jar kept plain in a folder the
        # killed run made; the kill comes once the archive is being written.
        out = folder()
        earlier_shipment(out)
        args = ["--jar", FIXTURE["big"], "--plain", "lib/extra.jar", "--key-file", COMMITTED_KEY, "--out", out]
        staged = out / (ARCHIVE + ".vrel-staged")
        with subprocess.Popen(command(*args), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              env=clean_env()) as packer:
            try:
                wait_until_staged(packer, staged)
                self.assertIsNone(packer.poll(), "the packer ended before it was killed")
                packer.send_signal(signal.SIGKILL)
            finally:
                packer.kill()
                packer.wait()
        left = set(names(out)) - set(SHIPMENT)
        self.assertTrue({ARCHIVE + ".vrel-staged", "lib/extra.jar.vrel-staged"} <= left, left)

        again = ship(*args)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(again.stderr.decode().splitlines(), [
            "packer: cleared what a packer stopped before its end left in %s: lib/extra.jar.vrel-staged, %s, lib/"
            % (out, ARCHIVE + ".vrel-staged"),
            "packer: replaced what an earlier run left in %s: %s, launcher.exe" % (out, ARCHIVE)])
        self.assertEqual(names(out), sorted(SHIPMENT + ["lib/extra.jar"]))
        self.assertEqual(again.stdout.decode().splitlines()[0],
                         "MD5   " + hashlib.md5((out / ARCHIVE).read_bytes()).hexdigest())
        runs_as_packed(self, out)

    def test_what_a_stopped_packer_left_never_takes_the_folder(self):
        # A staged file of a packer that kept no notes, and the lock file of
        # one whose notes name files outside the folder: the next run packs,
        # and removes nothing outside.
        cases = [
            ("a staged file and no notes", {ARCHIVE + ".vrel-staged": b"half an archive"}, []),
            ("notes that lead out of the folder", {".vrel-pack.lock": b"vrel-pack process 1, run 1\nstaged ../outside"
                                                   b".vrel-staged\nstaged /tmp/x.vrel-staged\nfolder ..\n"},
             ["outside.vrel-staged"]),
        ]
        for case, files, outside in cases:
            with self.subTest(case):
                parent = folder()
                out = parent / "ship"
                out.mkdir()
                for name, data in files.items():
                    (out / name).write_bytes(data)
                for name in outside:
                    (parent / name).write_bytes(b"not the packer's")
                made = ship("--jar", FIXTURE["app"], "--key-file", COMMITTED_KEY, "--out", out)
                self.assertEqual((made.returncode, made.stderr), (0, b""))
                self.assertEqual(names(out), SHIPMENT)
                self.assertEqual(sorted(p.name for p in parent.iterdir()), sorted(["ship"] + outside))

    def test_a_new_key_file_is_written_over_what_a_stopped_run_left(self):
        # Its staged file holds a password no one has; the name stays free.
        keys = folder()
        (keys / "vendor.key.vrel-staged").write_bytes(b"AES/GCM/NoPadding\n256\n96\nhalf a passw")
        made = ship("--new-key-file", keys / "vendor.key")
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertEqual(made.stderr.decode().splitlines(),
                         ["packer: cleared %s, which a stopped run left" % (keys / "vendor.key.vrel-staged")])
        self.assertEqual(sorted(p.name for p in keys.iterdir()), ["vendor.key"])
        self.assertEqual(len(key_fields(keys / "vendor.key")), 4)

    def test_two_packers_started_together_make_one_shipment(self):
        # Into a folder not there yet, and over an earlier shipment: one
        # packs, the other names it in one line and leaves its work alone.
        for case in ("a new folder", "an earlier shipment"):
            with self.subTest(case):
                out = folder() / "ship"
                if case == "an earlier shipment":
                    earlier_shipment(out)
                args = ["--jar", FIXTURE["big"], "--key-file", COMMITTED_KEY, "--out", out]
                packers = [subprocess.Popen(command(*args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                            env=clean_env()) for _ in range(2)]
                try:
                    ended = [packer.communicate(timeout=300) for packer in packers]
                finally:
                    for packer in packers:
                        packer.kill()
                        packer.wait()
                codes = [packer.returncode for packer in packers]
                self.assertEqual(sorted(codes), [0, 1], ended)
                winner, loser = (0, 1) if codes[0] == 0 else (1, 0)
                self.assert_one_line_refusal(subprocess.CompletedProcess([], 1, *ended[loser]), 1,
                                             "shipment folder %s: another packer (process %d) is writing into it; wait"
                                             " for it to end, or give another --out" % (out, packers[winner].pid))
                self.assertEqual(ended[loser][0], b"")
                self.assertEqual(names(out), SHIPMENT)
                self.assertEqual(ended[winner][0].decode().splitlines()[0],
                                 "MD5   " + hashlib.md5((out / ARCHIVE).read_bytes()).hexdigest())
                runs_as_packed(self, out)


class InTheWay(ToolTestCase):
    def test_what_stands_in_a_files_way_is_named_and_nothing_moves(self):
        # A folder where a staged file or the launcher goes, over an earlier
        # shipment: one line naming it and what to do, the folder as it was,
        # for a dry run too.
        cases = [
            ("a folder where the archive is staged", ARCHIVE + ".vrel-staged",
             "{in_way}: cannot be written (is a directory); remove it, or give another --out", []),
            ("a folder where the launcher goes", "launcher.exe",
             "{in_way}: is a folder, where the run puts a file; take it away, or give another --out", []),
            ("a folder where the launcher goes, in a dry run", "launcher.exe",
             "{in_way}: is a folder, where the run puts a file; take it away, or give another --out", ["--dry-run"]),
        ]
        for case, name, fragment, extra in cases:
            with self.subTest(case):
                out = folder() / "ship"
                earlier_shipment(out)
                in_way = out / name
                if in_way.exists():
                    in_way.unlink()
                in_way.mkdir()
                (in_way / "kept.txt").write_text("the vendor's\n")
                before = {p: p.read_bytes() if p.is_file() else None for p in sorted(out.parent.rglob("*"))}
                result = ship("--jar", FIXTURE["app"], "--key-file", COMMITTED_KEY, "--out", out, *extra)
                self.assert_one_line_refusal(result, 1, fragment.format(in_way=in_way))
                self.assertEqual({p: p.read_bytes() if p.is_file() else None for p in sorted(out.parent.rglob("*"))},
                                 before)


class DryRun(ToolTestCase):
    def test_a_dry_run_checks_every_input_and_changes_nothing(self):
        # Each packer into a folder that is not there, and over an earlier
        # shipment with a file of the vendor's; then a jar whose entry is
        # larger than it says, which only reading every entry finds.
        understated = Path(FIXTURE["tmp"].name) / "understated.jar"
        rewrite_zip(FIXTURE["app"], understated, lambda name, data: data)
        with zipfile.ZipFile(understated, "a", zipfile.ZIP_DEFLATED) as jar:
            jar.writestr("big.bin", bytes((64 << 20) + 1))
        data = bytearray(understated.read_bytes())
        for signature, size_at, name_at in ((b"PK\x03\x04", 22, 30), (b"PK\x01\x02", 24, 46)):
            at = data.find(signature)
            while at >= 0:
                if data[at + name_at:at + name_at + 7] == b"big.bin":
                    struct.pack_into("<I", data, at + size_at, 4096)
                at = data.find(signature, at + 1)
        understated.write_bytes(bytes(data))
        packers = {"packer.jar": (CONFIG["jars"] / "packer.jar", "app.vrel"), "vrel-pack.jar": (CONFIG["pack_jar"], "")}
        # (case, packer, the folder's state, jar, exit code, what stderr ends with)
        cases = [
            ("a new folder", "vrel-pack.jar", "none", FIXTURE["app"], 0, "packer: dry run: nothing was written"),
            ("a new folder", "packer.jar", "none", FIXTURE["app"], 0, "packer: dry run: nothing was written"),
            ("over an earlier shipment", "vrel-pack.jar", "earlier", FIXTURE["app"], 0,
             "packer: dry run: nothing was written"),
            ("an entry larger than it says", "vrel-pack.jar", "earlier", understated, 1,
             "entry big.bin is larger than the 64 MiB an archive entry may hold"),
        ]
        for case, packer, state, jar, exit_code, last in cases:
            with self.subTest(case, packer=packer):
                parent = folder()
                out = parent / "ship"
                if state == "earlier":
                    earlier_shipment(out, "--plain", "lib/extra.jar")
                    (out / "notes.txt").write_text("the vendor's\n")
                pack_jar, out_name = packers[packer]
                before = listing(parent)
                time.sleep(0.01)
                result = subprocess.run([CONFIG["java"], "-jar", str(pack_jar), "--jar", str(jar), "--key-file",
                                         str(COMMITTED_KEY), "--out", str(out / out_name if out_name else out),
                                         "--dry-run"], capture_output=True, env=clean_env(), timeout=300)
                said = result.stderr.decode().splitlines()
                self.assertEqual(result.returncode, exit_code, said)
                self.assertEqual(result.stdout, b"")
                self.assertTrue(said and said[-1].endswith(last), said)
                if exit_code == 0:
                    self.assertRegex(said[0], r"^packer: dry run: every input checked; would write in %s: .*\(\d+ "
                                              r"bytes\)" % re.escape(str(out)))
                self.assertEqual(listing(parent), before)


class Replacing(ToolTestCase):
    def test_replacing_removes_what_the_earlier_run_alone_wrote_and_keeps_the_rest(self):
        # A first shipment keeps lib/extra.jar plain, and the vendor adds a
        # runtime and notes; the second packs it sealed.
        def changed_jar(out):
            with zipfile.ZipFile(out / "lib" / "extra.jar", "a") as jar:
                jar.writestr("more.txt", "the vendor's own\n")

        def foreign_list(out):
            (out / LIST).write_text("a list of the vendor's own\n")

        # (case, what happens between the runs, what the second run says, the jar left plain or not)
        cases = [
            ("unchanged since", None, ["packer: replaced what an earlier run left in {out}: %s, launcher.exe" % ARCHIVE,
                                       "packer: removed what an earlier run wrote in {out} and this one does not:"
                                       " lib/extra.jar, lib/"], False),
            ("changed since", changed_jar,
             ["packer: warning: {out}/lib/extra.jar was written by an earlier run and has changed since: left in place,"
              " though this run does not write it",
              "packer: replaced what an earlier run left in {out}: %s, launcher.exe" % ARCHIVE], True),
            ("a list not the packer's", foreign_list,
             ["packer: warning: {out}/%s is not a list this packer wrote: nothing an earlier run wrote is removed"
              % LIST, "packer: replaced what an earlier run left in {out}: %s, launcher.exe" % ARCHIVE], True),
            ("a signed launcher", lambda out: sign(out / "launcher.exe"),
             ["packer: warning: {out}/launcher.exe was signed, and the launcher that replaces it is not: sign the new"
              " one before it is shipped",
              "packer: replaced what an earlier run left in {out}: %s, launcher.exe" % ARCHIVE,
              "packer: removed what an earlier run wrote in {out} and this one does not: lib/extra.jar, lib/"], False),
        ]
        for case, between, lines, kept in cases:
            with self.subTest(case):
                out = folder() / "ship"
                earlier_shipment(out, "--plain", "lib/extra.jar")
                (out / "jre" / "bin").mkdir(parents=True)
                (out / "jre" / "bin" / "java.exe").write_bytes(b"the vendor's runtime")
                (out / "notes.txt").write_text("the vendor's\n")
                if between:
                    between(out)
                again = ship("--jar", FIXTURE["app"], "--key-file", COMMITTED_KEY, "--out", out)
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assertEqual(again.stderr.decode().splitlines(), [line.format(out=out) for line in lines])
                self.assertEqual(names(out), sorted(SHIPMENT + ["jre/bin/java.exe", "notes.txt"]
                                                    + (["lib/extra.jar"] if kept else [])))
                runs_as_packed(self, out)


if __name__ == "__main__":
    run_suite(__doc__, ("--pack-jar", "vrel-pack.jar"))
