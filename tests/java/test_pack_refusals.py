#!/usr/bin/env python3
"""vrel-pack.jar refuses what would ship broken, before it writes anything:
each bad command line, input and output path ends in one line with its
exit code, in a heap of 256 MiB, and leaves the shipment folder as it was;
so does a stop in the middle of a large jar. An option that goes alone,
given with any other, is refused by both packers. A shipment it replaces is
said in one line.

    python3 tests/java/test_pack_refusals.py --jars OUT_DIR --pack-jar JAR [--java JAVA]
"""
import concurrent.futures
import os
import re
import signal
import struct
import subprocess
import tempfile
import zipfile
from pathlib import Path

from java_env import (CONFIG, COMMITTED_KEY, ToolTestCase, built_in, clean_env, pack, packed_sample, run_suite, ship,
                      wait_until_staged, write_key_file)

ARCHIVE = built_in.ARCHIVE_NAME
FIXTURE = {}


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-refusals-")
    FIXTURE["archive"] = packed_sample(FIXTURE["tmp"].name)


def tearDownModule():
    FIXTURE["tmp"].cleanup()


def folder():
    return Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))


def without_file_override():
    """The command prefix that makes file permissions bind this process's
    children: root keeps its uid but loses the capabilities that pass over
    them; anyone else is bound already."""
    if os.geteuid() != 0:
        return []
    dropped = "-dac_override,-dac_read_search"
    return ["setpriv", "--inh-caps=" + dropped, "--bounding-set=" + dropped]


def tree(top):
    """Every file and folder under top with its bytes, or None when top is not there."""
    if not top.exists():
        return None
    return sorted((str(p.relative_to(top)), p.read_bytes() if p.is_file() else None) for p in top.rglob("*"))


def jar_with_sizes(path, entries, sizes):
    """A jar of (name, bytes) whose headers claim sizes[name] as the uncompressed size of those named."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as jar:
        for name, data in entries:
            jar.writestr(name, data)
    data = bytearray(path.read_bytes())
    for name, size in sizes.items():
        encoded = name.encode()
        for signature, size_at, name_at in ((b"PK\x03\x04", 22, 30), (b"PK\x01\x02", 24, 46)):
            at = data.find(signature)
            while at >= 0:
                if data[at + name_at:at + name_at + len(encoded)] == encoded:
                    struct.pack_into("<I", data, at + size_at, size)
                at = data.find(signature, at + 1)
    path.write_bytes(bytes(data))
    return path


def sample_entries(**manifest_lines):
    """The sample application's entries, its manifest's lines changed as given (None drops one)."""
    with zipfile.ZipFile(CONFIG["jars"] / "sample-app.jar") as jar:
        entries = [(n, jar.read(n)) for n in jar.namelist()]
    out = []
    for name, data in entries:
        if name == "META-INF/MANIFEST.MF":
            lines = [line for line in data.decode().split("\r\n") if line]
            kept = {line.split(": ", 1)[0]: line for line in lines}
            for key, value in manifest_lines.items():
                key = key.replace("_", "-")
                kept[key] = None if value is None else "%s: %s" % (key, value)
            data = ("\r\n".join(line for line in kept.values() if line) + "\r\n\r\n").encode()
        out.append((name, data))
    return out


def pack_command(*args, jvm=("-Xmx256m",)):
    return [CONFIG["java"], *jvm, "-jar", str(CONFIG["pack_jar"]), *[str(a) for a in args]]


# A row of --help: the option's names, then its value if it takes one.
HELP_ROW = re.compile(r"^  (-[\w-]+(?:, -[\w-]+)*)(?: ([A-Z][\w.]*))?  ")


def help_rows(jar):
    """{heading: [(names, value or None)]} as the jar's --help lists its options."""
    shown = subprocess.run([CONFIG["java"], "-jar", str(jar), "--help"], capture_output=True, env=clean_env(),
                           timeout=120, check=True)
    rows, heading = {}, None
    for line in shown.stdout.decode().splitlines():
        if line and not line.startswith(" "):
            heading = line if line.endswith(":") else None
        elif heading and HELP_ROW.match(line):
            names, value = HELP_ROW.match(line).groups()
            rows.setdefault(heading, []).append((names.split(", "), value))
    return rows


def valid_values(folder):
    """For each option that takes a value, one it accepts, so that only the
    pairing is left to refuse; what a packing or --new-key-file would write
    goes into folder."""
    return {"--jar": CONFIG["jars"] / "sample-app.jar", "--plain": CONFIG["jars"] / "sample-app.jar",
            "--admit-code": "lib", "--archive": FIXTURE["archive"], "--md5": "00" * 16, "--sha1": "11" * 20,
            "--key-file": COMMITTED_KEY, "--out": folder / "out", "--icon": folder / "icon.png", "--seed": "0a0b",
            "--iterations": "10000", "--new-key-file": folder / "new.key", "--summary": folder / "summary.json",
            "--runtime": folder / "jre"}


class Refusals(ToolTestCase):
    PASSWORD = b"Pass-w0rd-xyz"

    def key_file(self):
        key = Path(FIXTURE["tmp"].name) / "refusals.key"
        write_key_file(key, [b"AES/CBC/PKCS5Padding", b"128", b"128", self.PASSWORD])
        return key

    def test_bad_command_lines_and_inputs_leave_the_folder_as_it_was(self):
        # Every refusal in a heap of 256 MiB, each ending in one line with its
        # exit code and the folder as it was: an earlier shipment in it, or
        # no folder at all.
        key, app = self.key_file(), CONFIG["jars"] / "sample-app.jar"
        tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
        archive = tmp / "key.vrel"
        self.assertEqual(pack(app, key, archive, "--seed", "0a0c").returncode, 0)
        not_png = tmp / "not.png"
        not_png.write_bytes(b"GIF89a" + bytes(100))
        a_file = tmp / "a-file"
        a_file.write_bytes(b"")
        bad_key = tmp / "bad.key"
        write_key_file(bad_key, [b"AES/ECB/PKCS5Padding", b"128", b"128", self.PASSWORD])
        other_key = tmp / "other.key"
        write_key_file(other_key, [b"AES/CBC/PKCS5Padding", b"128", b"128", b"another-pass-7"])
        other_cipher = tmp / "other-cipher.key"
        write_key_file(other_cipher, [b"AES/CBC/PKCS5Padding", b"256", b"128", self.PASSWORD])
        text = tmp / "notes.txt"
        text.write_text("not an archive\n")
        unreadable_key = tmp / "unreadable.key"
        write_key_file(unreadable_key, [b"AES/CBC/PKCS5Padding", b"128", b"128", self.PASSWORD])
        unreadable_jar = tmp / "unreadable.jar"
        unreadable_jar.write_bytes(app.read_bytes())
        for path in (unreadable_key, unreadable_jar):
            os.chmod(path, 0)
        locked = tmp / "locked"
        locked.mkdir()
        huge = jar_with_sizes(tmp / "huge.jar", sample_entries() + [("huge.bin", b"\0" * 4096)],
                              {"huge.bin": 0xF0000000})
        understated = jar_with_sizes(tmp / "understated.jar", sample_entries() + [("big.bin", bytes((64 << 20) + 1))],
                                     {"big.bin": 4096})
        no_main = jar_with_sizes(tmp / "no-main.jar", sample_entries(Main_Class="sampleapp.Gone"), {})
        md5 = "00" * 16
        # (name, arguments, exit code, fragment, which folder: "earlier" holds a shipment, "new" is not there)
        cases = [
            ("no source", ["--key-file", key], 2, "give one of --jar, --archive or --md5 with --sha1", "earlier"),
            ("nothing at all", [], 2, "nothing to do", "none"),
            ("a value for nothing", ["--archive", archive, "--key-file"], 2, "--key-file needs a value (FILE)",
             "earlier"),
            ("two sources", ["--jar", app, "--archive", archive, "--key-file", key], 2, "give one of", "earlier"),
            ("md5 alone", ["--md5", md5, "--key-file", key], 2, "--md5 goes with --sha1", "earlier"),
            ("short md5", ["--md5", "00", "--sha1", "00" * 20, "--key-file", key], 2, "--md5 needs 32 hex digits",
             "earlier"),
            ("sha1 not hex", ["--md5", md5, "--sha1", "zz" * 20, "--key-file", key], 2,
             "--sha1 needs hex digits only", "earlier"),
            ("seed without a jar", ["--archive", archive, "--seed", "00", "--key-file", key], 2,
             "--seed goes with --jar", "earlier"),
            ("plain without a jar", ["--archive", archive, "--plain", app, "--key-file", key], 2,
             "--plain goes with --jar", "earlier"),
            ("no key file option", ["--archive", archive], 2, "--key-file is required", "earlier"),
            ("unknown option", ["--archive", archive, "--key-file", key, "--salt", "00"], 2,
             "unknown option --salt", "earlier"),
            ("repeated option", ["--archive", archive, "--archive", archive, "--key-file", key], 2,
             "--archive is given twice", "earlier"),
            ("help among others", ["--archive", archive, "--key-file", key, "--help"], 2, "--help goes alone",
             "earlier"),
            ("a jar not on the class path kept plain", ["--jar", app, "--plain", archive, "--key-file", key], 2,
             "not a jar the application's Class-Path names", "earlier"),
            ("missing key file", ["--archive", archive, "--key-file", tmp / "none.key"], 1,
             "cannot be read (no such file or folder)", "earlier"),
            ("key file a folder", ["--archive", archive, "--key-file", tmp], 1, "cannot be read (is a directory)",
             "earlier"),
            ("unreadable key file", ["--archive", archive, "--key-file", unreadable_key], 1,
             "key file %s: cannot be read (permission denied)" % unreadable_key, "earlier"),
            ("key file the rule refuses", ["--archive", archive, "--key-file", bad_key], 1, "ECB encrypts", "earlier"),
            ("missing archive", ["--archive", tmp / "none.vrel", "--key-file", key], 1,
             "cannot be read as an archive (no such file or folder)", "earlier"),
            ("archive a folder", ["--archive", tmp, "--key-file", key], 1, "is a folder, not an archive", "earlier"),
            ("archive a text file", ["--archive", text, "--key-file", key], 1, "cannot be read as an archive",
             "earlier"),
            ("archive a plain jar", ["--archive", app, "--key-file", key], 1, "no archive of this packer", "earlier"),
            ("archive of another password", ["--archive", archive, "--key-file", other_key], 1,
             "key file %s does not open it" % other_key, "earlier"),
            ("archive of another key size", ["--archive", archive, "--key-file", other_cipher], 1,
             "does not open it", "new"),
            ("missing application jar", ["--jar", tmp / "none.jar", "--key-file", key], 1,
             "application jar %s: cannot be read (no such file or folder)" % (tmp / "none.jar"), "earlier"),
            ("application jar a folder", ["--jar", tmp, "--key-file", key], 1, "is a folder, not a jar", "new"),
            ("unreadable application jar", ["--jar", unreadable_jar, "--key-file", key], 1,
             "cannot be read as a jar (permission denied)", "earlier"),
            ("application jar a text file", ["--jar", text, "--key-file", key], 1, "cannot be read as a jar",
             "earlier"),
            ("Main-Class in none of its jars", ["--jar", no_main, "--key-file", key], 1,
             "its Main-Class sampleapp.Gone is in none of the jars and folders of its class path", "earlier"),
            ("an entry declared over the ceiling", ["--jar", huge, "--key-file", key], 1,
             "entry huge.bin is larger than the 64 MiB an archive entry may hold", "new"),
            ("an entry over the ceiling that claims less", ["--jar", understated, "--key-file", key], 1,
             "entry big.bin is larger than the 64 MiB an archive entry may hold", "earlier"),
            ("icon not a PNG", ["--archive", archive, "--key-file", key, "--icon", not_png], 1, "not a PNG", "earlier"),
            ("missing icon", ["--archive", archive, "--key-file", key, "--icon", tmp / "none.png"], 1,
             "cannot be read (no such file or folder)", "earlier"),
            ("folder under a file", ["--archive", archive, "--key-file", key], 1,
             "cannot be made (%s is a file, not a folder)" % a_file, a_file / "ship"),
            ("folder that cannot be written", ["--archive", archive, "--key-file", key], 1,
             "cannot be written (permission denied)", "locked"),
            ("folder that cannot be made", ["--jar", app, "--key-file", key], 1, "cannot be made (permission denied)",
             locked / "new" / "ship"),
        ]
        for name, args, exit_code, fragment, where in cases:
            with self.subTest(name):
                if where in ("earlier", "locked"):
                    out = folder()
                    (out / "launcher.exe").write_bytes(b"the shipment made before")
                    (out / ARCHIVE).write_bytes(b"its archive")
                elif isinstance(where, Path):
                    out = where
                else:
                    out = folder() / "new"
                os.chmod(locked, 0o555)
                if where == "locked":
                    os.chmod(out, 0o555)
                before, parent_before = tree(out), tree(out.parent)
                command = pack_command(*([] if where == "none" else ["--out", out]), *args)
                try:
                    result = subprocess.run(without_file_override() + command, capture_output=True,
                                            env=clean_env(), timeout=300)
                finally:
                    os.chmod(locked, 0o755)
                    if where == "locked":
                        os.chmod(out, 0o755)
                self.assert_one_line_refusal(result, exit_code, fragment, [self.PASSWORD])
                self.assertEqual(tree(out), before)
                self.assertEqual(tree(out.parent), parent_before)

    def test_an_option_that_goes_alone_is_refused_with_any_other(self):
        # Each option either packer's --help lists under "alone:" beside each
        # other option it lists, either way round; nothing may be written.
        jars = [CONFIG["jars"] / "packer.jar", Path(CONFIG["pack_jar"])]
        cases = []
        for jar in jars:
            rows = help_rows(jar)
            options = [(names, value) for place in rows.values() for names, value in place]
            for alone_names, alone_value in rows["alone:"]:
                for names, value in options:
                    if names != alone_names:
                        cases += [(jar, (alone, alone_value), (name, value))
                                  for alone in alone_names for name in names]

        def refused(case):
            """Both runs of a case, alone first and last, each with what it left in a folder of its own."""
            jar, alone, other = case
            runs = []
            for order in ((alone, other), (other, alone)):
                folder = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
                values = valid_values(folder)
                words = [str(word) for name, value in order for word in [name] + ([values[name]] if value else [])]
                result = subprocess.run([CONFIG["java"], "-jar", str(jar), *words], capture_output=True,
                                        cwd=folder, env=clean_env(), timeout=120)
                runs.append((result, list(folder.iterdir())))
            return runs

        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            outcomes = list(pool.map(refused, cases))
        for (jar, (alone, _), (name, _)), runs in zip(cases, outcomes):
            for order, (result, written) in zip(("first", "last"), runs):
                with self.subTest(jar=jar.name, alone=alone, other=name, alone_is=order):
                    self.assert_one_line_refusal(result, 2, " goes alone (java -jar %s --help lists the options)"
                                                 % jar.name)
                    self.assertEqual((result.stdout, written), (b"", []))

    def test_the_main_class_may_be_in_any_jar_of_the_class_path(self):
        tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
        (tmp / "lib").mkdir()
        main = jar_with_sizes(tmp / "app.jar", sample_entries(Main_Class="other.Main", Class_Path="lib/o.jar"), {})
        jar_with_sizes(tmp / "lib" / "o.jar", [("other/Main.class", b"\xca\xfe\xba\xbe")], {})
        made = ship("--jar", main, "--key-file", self.key_file(), "--out", tmp / "ship")
        self.assertEqual(made.returncode, 0, made.stderr)

    def test_a_stop_in_the_middle_of_a_large_jar_leaves_the_folder_as_it_was(self):
        # 300 MB of incompressible entries and a jar kept plain, packed over
        # an earlier shipment; the stop comes once the archive is being
        # written, after the plain jar was staged.
        tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
        (tmp / "lib").mkdir()
        jar_with_sizes(tmp / "lib" / "extra.jar", [("extra.txt", b"kept plain")], {})
        big = tmp / "big.jar"
        with zipfile.ZipFile(big, "w", zipfile.ZIP_STORED) as jar:
            for name, data in sample_entries(Class_Path="lib/extra.jar"):
                jar.writestr(name, data)
            for index in range(600):
                jar.writestr("bulk/part-%03d.bin" % index, os.urandom(500 * 1000))
        for sig, code in ((signal.SIGTERM, 128 + signal.SIGTERM), (signal.SIGINT, 128 + signal.SIGINT)):
            with self.subTest(sig.name):
                out = folder()
                (out / "launcher.exe").write_bytes(b"the shipment made before")
                (out / ARCHIVE).write_bytes(b"its archive")
                before = tree(out)
                staged = out / (ARCHIVE + ".vrel-staged")
                with subprocess.Popen(pack_command("--jar", big, "--plain", tmp / "lib" / "extra.jar", "--key-file",
                                                   self.key_file(), "--out", out),
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=clean_env()) as packer:
                    try:
                        wait_until_staged(packer, staged)
                        self.assertIsNone(packer.poll(), "the packer ended before it was stopped")
                        self.assertTrue((out / "lib" / "extra.jar.vrel-staged").exists(), "the plain jar is staged")
                        packer.send_signal(sig)
                        out_text, err_text = packer.communicate(timeout=60)
                    finally:
                        if packer.poll() is None:
                            packer.kill()
                            packer.wait()
                self.assertEqual(packer.returncode, code, err_text)
                self.assertEqual(err_text.decode().splitlines(),
                                 ["packer: stopped before the output was complete: nothing of it was written"])
                self.assertEqual(out_text, b"")
                self.assertEqual(tree(out), before)

    def test_a_replaced_shipment_is_said_in_one_line(self):
        out = folder()
        first = ship("--archive", FIXTURE["archive"], "--key-file", COMMITTED_KEY, "--out", out)
        self.assertEqual((first.returncode, first.stderr), (0, b""))
        again = ship("--archive", FIXTURE["archive"], "--key-file", COMMITTED_KEY, "--out", out)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(again.stderr.decode().splitlines(),
                         ["packer: replaced what an earlier run left in %s: %s, launcher.exe" % (out, ARCHIVE)])
        self.assertEqual(sorted(p.name for p in out.iterdir()),
                         sorted([ARCHIVE, "launcher.exe", built_in.SHIPMENT_LIST]))


if __name__ == "__main__":
    run_suite(__doc__, ("--pack-jar", "vrel-pack.jar"))
