#!/usr/bin/env python3
"""Both packers' command line as a vendor meets it: every spelling of the
options (--opt VALUE, --opt=VALUE, @FILE, --plain as the Class-Path names
it) packs the same bytes as the plainest one, and a missing value or a
misspelt option is refused in one line with exit code 2, writing nothing;
--summary's JSON names each file with its size and digests as they are on
disk; --quiet and --verbose say less and more; progress is shown on a
terminal alone.

    python3 tests/java/test_packer_cli.py --jars OUT_DIR --pack-jar JAR [--java JAVA]
"""
import hashlib
import json
import os
import pty
import re
import subprocess
import tempfile
import zipfile
from pathlib import Path

from java_env import (CONFIG, COMMITTED_KEY, ToolTestCase, built_in, clean_env, key_block, key_fields, rewrite_zip,
                      run_jar, run_suite)

ARCHIVE = built_in.ARCHIVE_NAME
SEED = "0a0b0c"
FIXTURE = {}


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-cli-")
    tmp = Path(FIXTURE["tmp"].name)
    FIXTURE["app"] = application(tmp / "app", "lib/extra.jar")
    FIXTURE["warned"] = application(tmp / "warned", "lib/extra.jar lib/gone.jar conf/")
    (tmp / "warned" / "conf").mkdir()
    FIXTURE["elsewhere"] = tmp / "elsewhere"
    FIXTURE["elsewhere"].mkdir()


def tearDownModule():
    FIXTURE["tmp"].cleanup()


def application(folder, class_path):
    """The sample with the Class-Path given, beside a small lib/extra.jar; gives the main jar."""
    (folder / "lib").mkdir(parents=True)
    with zipfile.ZipFile(folder / "lib" / "extra.jar", "w") as jar:
        jar.writestr("extra.txt", "kept plain\n")
    app = folder / "app.jar"
    line = b"\r\nClass-Path: " + class_path.encode() + b"\r\n\r\n"
    rewrite_zip(CONFIG["jars"] / "sample-app.jar", app,
                lambda name, data: data.replace(b"\r\n\r\n", line) if name == "META-INF/MANIFEST.MF" else data)
    return app


def packers():
    """(jar, what --out names in a folder, the files a packing leaves there)."""
    return [(CONFIG["jars"] / "packer.jar", "app.vrel", ["app.vrel", "lib/extra.jar"]),
            (Path(CONFIG["pack_jar"]), "", [ARCHIVE, "launcher.exe", "lib/extra.jar"])]


def run(jar, words, cwd=None, **kwargs):
    return subprocess.run([CONFIG["java"], "-jar", str(jar), *[str(w) for w in words]], capture_output=True,
                          cwd=cwd or FIXTURE["elsewhere"], env=clean_env(), timeout=300, **kwargs)


def fresh(name):
    return Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name, prefix=name + "-"))


def contents(folder, names):
    return {name: (folder / name).read_bytes() if (folder / name).exists() else None for name in names}


def argument_file(path, lines, ending="\n", bom=False):
    path.write_bytes(((b"\xef\xbb\xbf" if bom else b"") + ending.join(lines + [""]).encode()))
    return path


class OptionSpellings(ToolTestCase):
    def test_each_spelling_packs_what_the_plainest_does_and_a_missing_value_is_refused(self):
        app, key, plain = FIXTURE["app"], COMMITTED_KEY, FIXTURE["app"].parent / "lib" / "extra.jar"
        tmp = Path(FIXTURE["tmp"].name)
        spaced = tmp / "a key with spaces.key"
        spaced.write_bytes(key.read_bytes())
        # (case, words given OUT, the expected exit code and line fragment; None: the reference's bytes)
        cases = [
            ("--opt VALUE", lambda out: ["--jar", app, "--key-file", key, "--seed", SEED, "--plain", plain, "--out",
                                         out], None),
            ("--opt=VALUE", lambda out: ["--jar=%s" % app, "--key-file=%s" % key, "--seed=" + SEED,
                                         "--plain=%s" % plain, "--out=%s" % out], None),
            ("--plain as the Class-Path names it", lambda out: ["--jar", app, "--key-file", key, "--seed", SEED,
                                                                "--plain", "lib/extra.jar", "--out", out], None),
            ("--plain=, as the Class-Path names it", lambda out: ["--jar", app, "--key-file", key, "--seed", SEED,
                                                                  "--plain=lib/extra.jar", "--out", out], None),
            ("@FILE with a comment, blank lines, quotes, CR LF and a byte order mark", lambda out: [
                "@%s" % argument_file(tmp / ("args-%s.txt" % out.name), [
                    "# the application", "--jar", '"%s"' % app, "", "  --key-file  ", "'%s'" % spaced, "--seed",
                    SEED], ending="\r\n", bom=True), "--plain", "lib/extra.jar", "--out", out], None),
            ("two @FILEs, one a line each", lambda out: [
                "@%s" % argument_file(tmp / ("first-%s.txt" % out.name), ["--jar=%s" % app, "--key-file", str(key)]),
                "@%s" % argument_file(tmp / ("second-%s.txt" % out.name), ["--seed", SEED, "--plain=%s" % plain,
                                                                            "--out", str(out)])], None),
            ("an option where a value belongs", lambda out: ["--jar", "--key-file", key, "--out", out],
             (2, "--jar needs a value (APP.jar)")),
            ("a value that looks like an option", lambda out: ["--jar", app, "--key-file", key, "--out", "-o"],
             (2, "--out needs a value")),
            ("an empty value after =", lambda out: ["--jar", app, "--key-file=", "--out", out],
             (2, "--key-file needs a value (FILE)")),
            ("a value missing at the end", lambda out: ["--jar", app, "--key-file", key, "--out", out, "--seed"],
             (2, "--seed needs a value (HEX)")),
            ("a value after = for an option that takes none", lambda out: ["--jar", app, "--key-file", key, "--out",
                                                                           out, "--verbose=yes"],
             (2, "--verbose takes no value")),
            ("an unknown option with =", lambda out: ["--jar", app, "--key-file", key, "--out", out, "--salt=00"],
             (2, "unknown option --salt (java -jar")),
            ("an @FILE that is not there", lambda out: ["@%s" % (tmp / "none.txt"), "--out", out],
             (2, "argument file %s: cannot be read (no such file or folder)" % (tmp / "none.txt"))),
            ("--plain naming a jar the Class-Path does not", lambda out: ["--jar", app, "--key-file", key, "--plain",
                                                                          "lib/other.jar", "--out", out],
             (2, "--plain lib/other.jar: not a jar the application's Class-Path names (it names lib/extra.jar)")),
            ("--quiet with --verbose", lambda out: ["--jar", app, "--key-file", key, "--out", out, "--quiet",
                                                    "--verbose"],
             (2, "--quiet and --verbose cannot be given together")),
            ("--dry-run with --summary", lambda out: ["--jar", app, "--key-file", key, "--out", out, "--dry-run",
                                                      "--summary", tmp / "s.json"],
             (2, "--dry-run and --summary cannot be given together")),
        ]
        for jar, out_name, files in packers():
            reference = fresh("reference")
            made = run(jar, cases[0][1](reference / out_name if out_name else reference))
            self.assertEqual(made.returncode, 0, made.stderr)
            expected = contents(reference, files)
            self.assertTrue(all(expected.values()), expected.keys())
            for case, words, refusal in cases[1:]:
                with self.subTest(case, packer=jar.name):
                    folder = fresh("case")
                    out = folder / out_name if out_name else folder / "out"
                    result = run(jar, words(out))
                    if refusal:
                        self.assert_one_line_refusal(result, *refusal)
                        self.assertEqual(list(folder.iterdir()), [])
                        continue
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    self.assertTrue(contents(out.parent if out_name else out, files) == expected,
                                    "other bytes than the plainest spelling's")


class Summary(ToolTestCase):
    def test_the_summary_names_each_file_as_it_is_on_disk(self):
        # An application that draws two warnings, packed twice into one
        # folder: the second summary says what it replaced.
        app = FIXTURE["warned"]
        for jar, out_name, files in packers():
            folder = fresh("summary")
            out = folder / out_name if out_name else folder
            version = run(jar, ["--version"]).stdout.decode()
            for round_ in ("first", "again"):
                with self.subTest(packer=jar.name, run=round_):
                    summary = fresh("json") / "summary.json"
                    made = run(jar, ["--jar", app, "--key-file", COMMITTED_KEY, "--plain", "lib/extra.jar", "--out",
                                     out, "--summary", summary])
                    self.assertEqual(made.returncode, 0, made.stderr)
                    shown = json.loads(summary.read_text(encoding="utf-8"))
                    warnings = [line[len("packer: warning: "):] for line in made.stderr.decode().splitlines()
                                if line.startswith("packer: warning: ")]
                    self.assertEqual(len(warnings), 2, made.stderr)
                    self.assertEqual(shown["warnings"], warnings)
                    self.assertEqual((shown["packer"], shown["folder"]), (jar.name, str(folder)))
                    self.assertTrue(version.startswith("%s %s: archive format %d," % (jar.name, shown["version"],
                                                                                      shown["archiveFormat"])))
                    self.assertIn("; built by %s as" % shown["compiler"], version)
                    listed = files + ([built_in.SHIPMENT_LIST] if not out_name else [])
                    self.assertEqual(sorted(f["name"] for f in shown["files"]), sorted(listed))
                    for file in shown["files"]:
                        data = (folder / file["name"]).read_bytes()
                        self.assertEqual([file["size"], file["md5"], file["sha1"], file["sha256"]],
                                         [len(data), hashlib.md5(data).hexdigest(), hashlib.sha1(data).hexdigest(),
                                          hashlib.sha256(data).hexdigest()], file["name"])
                    self.assertEqual(sorted(shown["replaced"]), sorted(files) if round_ == "again" else [])
                    self.assertEqual(shown["removed"], [])


class SaysWhatItDoes(ToolTestCase):
    def test_quiet_and_verbose(self):
        # The warnings always; the digests and the exe's path unless quiet;
        # each element of the class path in its order with --verbose.
        app = FIXTURE["warned"]
        warnings = [r"packer: warning: Class-Path entry lib/gone\.jar of .* does not exist: .*",
                    r"packer: warning: Class-Path entry conf/ of .* is a folder: .*"]
        elements = [r"packer: packed app\.jar: \d+ entries, [\d.]+ KiB",
                    r"packer: kept plain lib/extra\.jar: copied beside the archive as lib/extra\.jar",
                    r"packer: missing lib/gone\.jar: not packed, and never looked into",
                    r"packer: outside conf/: read from beside the archive, its resources only"]
        cases = [("default", [], warnings, True), ("--quiet", ["--quiet"], warnings, False),
                 ("--verbose", ["--verbose"], warnings + elements, True)]
        for case, extra, lines, results in cases:
            with self.subTest(case):
                out = fresh("said")
                made = run(CONFIG["pack_jar"], ["--jar", app, "--key-file", COMMITTED_KEY, "--plain", "lib/extra.jar",
                                                "--out", out, *extra])
                self.assertEqual(made.returncode, 0, made.stderr)
                said = made.stderr.decode().splitlines()
                self.assertEqual(len(said), len(lines), said)
                for line, pattern in zip(said, lines):
                    self.assertRegex(line, "^" + pattern + "$")
                self.assertEqual(made.stdout.decode().splitlines()[-1:] if results else made.stdout.decode(),
                                 [str(out / "launcher.exe")] if results else "")
                again = run(CONFIG["pack_jar"], ["--jar", app, "--key-file", COMMITTED_KEY, "--plain", "lib/extra.jar",
                                                 "--out", out, *extra])
                replaced = [line for line in again.stderr.decode().splitlines()
                            if line.startswith("packer: replaced what an earlier run left in ")]
                self.assertEqual(len(replaced), 0 if case == "--quiet" else 1, again.stderr)

    def test_progress_on_a_terminal_alone(self):
        # Standard input and output on a terminal of this test's own (the
        # console Java asks about), standard error to a pipe to read it.
        cases = [("a terminal", True, [], True), ("a terminal, --quiet", True, ["--quiet"], False),
                 ("no terminal", False, [], False)]
        for case, terminal, extra, shown in cases:
            with self.subTest(case):
                out = fresh("progress")
                command = [CONFIG["java"], "-jar", str(CONFIG["pack_jar"]), "--jar", str(FIXTURE["app"]), "--key-file",
                           str(COMMITTED_KEY), "--out", str(out), *extra]
                stderr = self.run_on(command, terminal)
                progress = re.findall(rb"\rpacker: packing app\.jar: (\d+) of (\d+) entries, [\d.]+ [KM]iB of "
                                      rb"[\d.]+ [KM]iB", stderr)
                self.assertEqual(bool(progress), shown, stderr)
                self.assertEqual(b"\r" in stderr, shown, stderr)
                for done, total in progress:
                    self.assertLessEqual(int(done), int(total))
                # Each progress line is cleared before the next line and at the end.
                self.assertEqual(re.sub(rb"\r[^\r\n]*", b"", stderr).strip(b" "), b"")
                ran = run_jar(out / ARCHIVE, key_block(key_fields(COMMITTED_KEY)), cwd=out)
                self.assertEqual(ran.returncode, 0, ran.stderr)

    @staticmethod
    def run_on(command, terminal):
        """Standard error of command, its input and output on a new terminal or on pipes."""
        if not terminal:
            return subprocess.run(command, capture_output=True, env=clean_env(), timeout=300, stdin=subprocess.DEVNULL,
                                  check=True).stderr
        leader, follower = pty.openpty()
        try:
            process = subprocess.Popen(command, stdin=follower, stdout=follower, stderr=subprocess.PIPE,
                                       env=clean_env())
            os.close(follower)
            follower = None
            stderr = process.communicate(timeout=300)[1]
            assert process.returncode == 0, stderr
            return stderr
        finally:
            if follower is not None:
                os.close(follower)
            os.close(leader)


if __name__ == "__main__":
    run_suite(__doc__, ("--pack-jar", "vrel-pack.jar"))
