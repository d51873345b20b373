#!/usr/bin/env python3
"""Packs the sample application and runs the archive as the launcher does:
the same JVM options, the key block on standard input.

    python3 tests/java/test_packer.py --jars OUT_DIR [--block-tool PATH --pack-jar JAR] [--java JAVA]

OUT_DIR holds packer.jar and sample-app.jar (java/build-jars.sh). With the
block tool and vrel-pack.jar, a launcher is made for the archive, and the
tool, run as `PATH EXE`, prints the key block that launcher's record gives
by the launcher's own code.
"""

import subprocess
import tempfile
import zipfile
from pathlib import Path

from java_env import (CONFIG, COMMITTED_KEY, HEADER, LOADER_PREFIX, ARCHIVE_DAMAGED, MALFORMED_KEY_BLOCK,
                      WRONG_PASSWORD, ToolTestCase, built_in, clean_env, compile_classes, flip, key_block,
                      key_fields, pack, rewrite_zip, run_jar, run_suite, ship, write_key_file)

FIXTURE = {}


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-test-")
    tmp = Path(FIXTURE["tmp"].name)
    key_file = COMMITTED_KEY
    fields = key_fields(key_file)
    archive = tmp / "sample.vrel"
    result = pack(CONFIG["jars"] / "sample-app.jar", key_file, archive)
    if result.returncode != 0:
        raise RuntimeError("packing the sample failed: " + result.stderr.decode(errors="replace"))
    good = run_jar(archive, key_block(fields))
    if good.returncode != 0:
        raise RuntimeError("the packed sample does not run: " + good.stderr.decode(errors="replace"))
    FIXTURE.update(key_file=key_file, fields=fields, password=fields[3], archive=archive,
                   good_stdout=good.stdout)


def tearDownModule():
    FIXTURE["tmp"].cleanup()


class RunsAsThePlainJarDoes(ToolTestCase):
    def test_output_exit_code_and_uncaught_exception_match_plain_run(self):
        cases = [
            ("no arguments", [], {}, 0),
            ("arguments pass through", ["one", "two words", "", "--flag=x"], {}, 0),
            ("exit code kept", ["a"], {"SAMPLE_EXIT_CODE": "42"}, 42),
            ("uncaught exception", [], {"SAMPLE_THROW": "1"}, 1),
        ]
        for name, args, env, exit_code in cases:
            with self.subTest(name):
                plain = run_jar(CONFIG["jars"] / "sample-app.jar", args=args, env=env)
                packed = run_jar(FIXTURE["archive"], key_block(FIXTURE["fields"]), args, env)
                self.assertEqual(plain.returncode, exit_code, plain.stderr)
                self.assertIn(b"greeting: Hello from a resource", plain.stdout)
                self.assertEqual((packed.returncode, packed.stdout, packed.stderr),
                                 (plain.returncode, plain.stdout, plain.stderr))

    def test_block_from_the_launchers_own_code(self):
        if not CONFIG["block_tool"] or not CONFIG["pack_jar"]:
            self.skipTest("no --block-tool and --pack-jar given")
        shipment = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
        made = ship("--archive", FIXTURE["archive"], "--key-file", FIXTURE["key_file"], "--out", shipment)
        self.assertEqual(made.returncode, 0, made.stderr)
        tool = subprocess.run([CONFIG["block_tool"], str(shipment / "launcher.exe")], capture_output=True, check=True)
        result = run_jar(FIXTURE["archive"], tool.stdout, ["from", "tool"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"argument 1: [tool]", result.stdout)
        self.assertNotIn(FIXTURE["password"], result.stdout + result.stderr)

    def test_class_path_jars_next_to_the_archive_are_used(self):
        # The application jar loses its two resources and gets them back,
        # with other content, from two jars its Class-Path names: sealed into
        # the archive, or each kept plain with a --plain of its own, which
        # either packer copies beside the archive.
        tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
        (tmp / "lib").mkdir()
        moved = {"lib/extra.jar": ("sample.properties", "edition=from the class path\n"),
                 "lib/greeting.jar": ("sampleapp/greeting.txt", "Hello from the second jar of the class path.\n")}
        for path, (name, text) in moved.items():
            with zipfile.ZipFile(tmp / path, "w") as jar:
                jar.writestr(name, text)
        entries = {name for name, _ in moved.values()}

        def relink(name, data):
            if name in entries:
                return None
            if name == "META-INF/MANIFEST.MF":
                return data.replace(b"\r\n\r\n", ("\r\nClass-Path: %s\r\n\r\n" % " ".join(moved)).encode())
            return data

        app = tmp / "app.jar"
        rewrite_zip(CONFIG["jars"] / "sample-app.jar", app, relink)
        plain = run_jar(app)
        self.assertIn(b"edition: from the class path", plain.stdout)
        self.assertIn(b"greeting: Hello from the second jar of the class path.", plain.stdout)
        key_file, kept_plain = FIXTURE["key_file"], [word for path in moved for word in ("--plain", tmp / path)]
        # (case, packer, its options, the archive's name)
        cases = [("sealed", "packer.jar", [], "app.vrel"), ("kept plain", "packer.jar", kept_plain, "app.vrel"),
                 ("kept plain", "vrel-pack.jar", kept_plain, built_in.ARCHIVE_NAME)]
        for case, packer, options, archive in cases:
            with self.subTest(case, packer=packer):
                if packer == "vrel-pack.jar" and not CONFIG["pack_jar"]:
                    self.skipTest("no --pack-jar given")
                out = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
                made = (pack(app, key_file, out / archive, *options) if packer == "packer.jar"
                        else ship("--jar", app, "--key-file", key_file, "--out", out, *options))
                self.assertEqual(made.returncode, 0, made.stderr)
                beside = {path: (out / path).read_bytes() for path in moved if (out / path).exists()}
                self.assertEqual(beside, {path: (tmp / path).read_bytes() for path in moved} if options else {})
                packed = run_jar(out / archive, key_block(FIXTURE["fields"]), cwd=out)
                self.assertEqual((packed.returncode, packed.stdout, packed.stderr),
                                 (plain.returncode, plain.stdout, plain.stderr))


class RefusesBadKeyBlocks(ToolTestCase):
    def test_each_refusal_is_one_line_and_its_own_exit_code(self):
        fields = FIXTURE["fields"]
        good = key_block(fields)
        wrong_password = fields[3][:-1] + (b"x" if fields[3][-1:] != b"x" else b"y")
        cases = [
            ("wrong password", key_block(fields[:3] + [wrong_password]), WRONG_PASSWORD, "wrong password"),
            ("other available transformation", key_block([b"AES/CTR/NoPadding"] + fields[1:]),
             WRONG_PASSWORD, "wrong password"),
            ("other key size", key_block(fields[:1] + [b"256"] + fields[2:]), WRONG_PASSWORD, "wrong password"),
            ("three lines", key_block(fields[:3]), MALFORMED_KEY_BLOCK, "has 3 lines, expected 4"),
            ("no final CR LF", good[:-2], MALFORMED_KEY_BLOCK, "line 4 is not ended by CR LF"),
            ("final LF only", good[:-2] + b"\n", MALFORMED_KEY_BLOCK, "line 4 is not ended by CR LF"),
            ("extra input", good + b"x", MALFORMED_KEY_BLOCK, "unexpected input after line 4"),
            ("past the key block's limit", good + b"x" * (64 * 1024), MALFORMED_KEY_BLOCK,
             "input is longer than any key block"),
            ("extra empty line", good + b"\r\n", MALFORMED_KEY_BLOCK, "unexpected input after line 4"),
            ("LF endings", b"".join(f + b"\n" for f in fields), MALFORMED_KEY_BLOCK, "line 1 is not ended by CR LF"),
            ("no input", b"", MALFORMED_KEY_BLOCK, "has 0 lines, expected 4"),
            ("key size not a number", key_block(fields[:1] + [b"12x"] + fields[2:]), MALFORMED_KEY_BLOCK,
             "line 2 (key size)"),
            ("unknown transformation", key_block([b"NOPE/CBC/PKCS5Padding"] + fields[1:]), MALFORMED_KEY_BLOCK,
             "not an accepted cipher"),
        ]
        for name, stdin, exit_code, fragment in cases:
            with self.subTest(name):
                result = run_jar(FIXTURE["archive"], stdin)
                self.assert_one_line_refusal(result, exit_code, fragment, [FIXTURE["password"], wrong_password])
                self.assertEqual(result.stdout, b"", "the application must not have started")


class DetectsTampering(ToolTestCase):
    def tampered(self, change):
        target = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name)) / "tampered.vrel"
        rewrite_zip(FIXTURE["archive"], target, change)
        return target

    def test_altered_archives_are_refused_not_run_on_garbage(self):
        with zipfile.ZipFile(FIXTURE["archive"]) as archive:
            sealed = [n for n in archive.namelist() if n.startswith("VREL-INF/") and n != HEADER]
        first, second = "VREL-INF/data/1", "VREL-INF/data/2"
        with zipfile.ZipFile(FIXTURE["archive"]) as archive:
            swapped = {first: archive.read(second), second: archive.read(first)}
        # The MAC must be what notices, not a padding or inflate error later.
        cases = [(f"{name} byte {pos} flipped", lambda n, d, name=name, pos=pos: flip(d, pos) if n == name else d,
                  ARCHIVE_DAMAGED, "failed its integrity check")
                 for name in sealed for pos in (0, -1)]
        cases += [
            ("two blobs swapped", lambda n, d: swapped.get(n, d), ARCHIVE_DAMAGED, "failed its integrity check"),
            ("a blob removed", lambda n, d: None if n == sealed[-1] else d, ARCHIVE_DAMAGED, "is missing"),
            ("header magic altered", lambda n, d: flip(d, 0) if n == HEADER else d, ARCHIVE_DAMAGED,
             "archive damaged"),
            # The header cannot carry a MAC; an altered salt yields another key.
            ("header salt altered", lambda n, d: flip(d, 9) if n == HEADER else d, WRONG_PASSWORD,
             "wrong password"),
        ]
        for name, change, exit_code, fragment in cases:
            with self.subTest(name):
                result = run_jar(self.tampered(change), key_block(FIXTURE["fields"]))
                self.assert_one_line_refusal(result, exit_code, fragment, [FIXTURE["password"]])
                # Entries are checked as they are used, so the application may
                # have begun; what it printed must still be the real thing.
                self.assertTrue(FIXTURE["good_stdout"].startswith(result.stdout), result.stdout)


class KeepsPlaintextOffDisk(ToolTestCase):
    def test_running_writes_nothing(self):
        # The fresh working and temp directory lies inside the tree watched,
        # as does the archive's own directory.
        work = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))

        def snapshot():
            return sorted(str(p.relative_to(FIXTURE["tmp"].name)) for p in Path(FIXTURE["tmp"].name).rglob("*"))

        before = snapshot()
        result = run_jar(FIXTURE["archive"], key_block(FIXTURE["fields"]), cwd=work,
                         jvm=[f"-Djava.io.tmpdir={work}"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(snapshot(), before)

    def test_archive_holds_no_plain_application_bytes(self):
        archive_bytes = FIXTURE["archive"].read_bytes()
        with zipfile.ZipFile(CONFIG["jars"] / "sample-app.jar") as app:
            app_entries = {n: app.read(n) for n in app.namelist() if not n.endswith("/")}
        with zipfile.ZipFile(FIXTURE["archive"]) as archive:
            names = archive.namelist()
            class_files = {n for n in names if archive.read(n)[:4] == b"\xca\xfe\xba\xbe"}
        self.assertTrue(class_files)
        self.assertTrue(all(n.startswith(LOADER_PREFIX) for n in class_files), class_files)
        self.assertFalse(set(app_entries) & set(names) - {"META-INF/MANIFEST.MF"})
        self.assertNotIn(b"sampleapp", archive_bytes, "application names must only appear encrypted")
        for name, data in app_entries.items():
            with self.subTest(name):
                self.assertNotIn(data, archive_bytes)


class SealsEachEntryApart(ToolTestCase):
    def test_equal_entries_give_unrelated_blobs(self):
        # Reusing one IV would make equal plaintexts show as equal ciphertexts.
        tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
        app = tmp / "twins.jar"
        with zipfile.ZipFile(CONFIG["jars"] / "sample-app.jar") as source, zipfile.ZipFile(app, "w") as jar:
            for name in source.namelist():
                jar.writestr(name, source.read(name))
            jar.writestr("twin/a.txt", "the same text " * 20)
            jar.writestr("twin/b.txt", "the same text " * 20)
        archive = tmp / "twins.vrel"
        self.assertEqual(pack(app, FIXTURE["key_file"], archive).returncode, 0)
        with zipfile.ZipFile(archive) as packed:
            blobs = [packed.read(n) for n in packed.namelist() if n.startswith("VREL-INF/data/")]
        firsts = [blob[:16] for blob in blobs]
        self.assertEqual(len(set(firsts)), len(firsts))


class PacksReproducibly(ToolTestCase):
    def test_same_seed_same_bytes_otherwise_a_fresh_salt(self):
        tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
        app = CONFIG["jars"] / "sample-app.jar"
        outputs = {}
        for name, extra in [("seed a", ["--seed", "0a1b2c"]), ("seed a again", ["--seed", "0A1B2C"]),
                            ("seed b", ["--seed", "0a1b2d"]), ("random", []), ("random again", [])]:
            result = pack(app, FIXTURE["key_file"], tmp / name, *extra)
            self.assertEqual(result.returncode, 0, result.stderr)
            outputs[name] = (tmp / name).read_bytes()
        self.assertEqual(outputs["seed a"], outputs["seed a again"])
        self.assertNotEqual(outputs["seed a"], outputs["seed b"])
        self.assertNotEqual(outputs["random"], outputs["random again"])
        result = run_jar(tmp / "seed a", key_block(FIXTURE["fields"]))
        self.assertEqual(result.stdout, FIXTURE["good_stdout"])

    def test_one_seed_gives_two_applications_two_salts(self):
        # A shared salt would give both the same keys and IVs: CTR and GCM
        # would then reuse their keystream across the two archives.
        tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
        other = tmp / "other.jar"
        rewrite_zip(CONFIG["jars"] / "sample-app.jar", other,
                    lambda name, data: data + b"\n" if name == "sample.properties" else data)
        salts = []
        for jar in (CONFIG["jars"] / "sample-app.jar", other):
            archive = tmp / (jar.stem + ".vrel")
            result = pack(jar, FIXTURE["key_file"], archive, "--seed", "0a1b2c")
            self.assertEqual(result.returncode, 0, result.stderr)
            with zipfile.ZipFile(archive) as packed:
                salts.append(packed.read(HEADER)[9:25])
        self.assertNotEqual(salts[0], salts[1])


class PacksOtherCipherSettings(ToolTestCase):
    def test_each_setting_round_trips(self):
        tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
        password = b"Other-pass-42"
        cases = [
            (b"AES/CBC/PKCS5Padding", b"256", b"128", b"\n"),
            (b"AES/GCM/NoPadding", b"128", b"96", b"\r\n"),
            (b"AES/CTR/NoPadding", b"192", b"128", b"\n"),
            (b"aes/ctr/nopadding", b"256", b"128", b"\r\n"),
        ]
        for transformation, key_bits, iv_bits, ending in cases:
            fields = [transformation, key_bits, iv_bits, password]
            with self.subTest(b" ".join(fields[:3]).decode()):
                key_file = tmp / "cipher.key"
                write_key_file(key_file, fields, ending)
                archive = tmp / "cipher.vrel"
                packed = pack(CONFIG["jars"] / "sample-app.jar", key_file, archive)
                self.assertEqual(packed.returncode, 0, packed.stderr)
                result = run_jar(archive, key_block(fields))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, FIXTURE["good_stdout"])


class WarnsOfFontsMadeFromStreams(ToolTestCase):
    STREAM = "new java.io.ByteArrayInputStream(new byte[0])"
    FILE = 'new java.io.File("font.ttf")'

    def test_a_warning_names_the_classes_that_make_fonts_from_streams(self):
        # (case, {class of package fonts: the expression its main evaluates}, the classes the warning names)
        cases = [
            ("createFont(int, InputStream)", {"StreamFont": "Font.createFont(Font.TRUETYPE_FONT, %s)" % self.STREAM},
             "fonts.StreamFont makes"),
            ("createFonts(InputStream)", {"StreamFonts": "Font.createFonts(%s)" % self.STREAM},
             "fonts.StreamFonts makes"),
            ("two classes", {"One": "Font.createFont(Font.TYPE1_FONT, %s)" % self.STREAM,
                             "Two": "Font.createFonts(%s)" % self.STREAM, "Three": "Font.createFonts(%s)" % self.FILE},
             "fonts.One, fonts.Two make"),
            ("createFont(int, File)", {"FileFont": "Font.createFont(Font.TRUETYPE_FONT, %s)" % self.FILE}, None),
            ("createFonts(File)", {"FileFonts": "Font.createFonts(%s)" % self.FILE}, None),
            ("another class's createFont", {"OwnFont": "OwnFont.createFont(0, %s)" % self.STREAM}, None),
        ]
        for name, calls, named in cases:
            with self.subTest(name):
                tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
                sources = {"fonts/%s.java" % each: "package fonts;\nimport java.awt.Font;\npublic final class %s {\n"
                           "    static Object createFont(int format, java.io.InputStream in) { return in; }\n"
                           "    public static void main(String[] args) throws Exception { Object made = %s; }\n}\n"
                           % (each, call) for each, call in calls.items()}
                classes = compile_classes(sources, tmp / "classes")
                jar = tmp / "fonts.jar"
                with zipfile.ZipFile(jar, "w") as out:
                    out.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: fonts.%s\r\n\r\n"
                                 % next(iter(calls)))
                    for each in sorted(classes.rglob("*.class")):
                        out.write(each, each.relative_to(classes).as_posix())
                packed = pack(jar, FIXTURE["key_file"], tmp / "fonts.vrel")
                self.assertEqual(packed.returncode, 0, packed.stderr)
                warnings = [line for line in packed.stderr.decode().splitlines() if "Font" in line]
                if named is None:
                    self.assertEqual(warnings, [])
                    continue
                self.assertEqual(len(warnings), 1, warnings)
                self.assertTrue(warnings[0].startswith("packer: warning: jar %s: %s fonts from streams" % (jar, named)),
                                warnings)
                for says in ("decrypted, into a file of the temporary folder while the application runs",
                             "ship such a font beside the archive and read it with Font.createFont(int, File)"):
                    self.assertIn(says, warnings[0])


class RefusesBadPackerInput(ToolTestCase):
    PASSWORD = b"Pass-w0rd-xyz"

    def test_bad_key_files(self):
        cbc = [b"AES/CBC/PKCS5Padding", b"128", b"128", self.PASSWORD]
        cases = [
            ("three lines", b"".join(f + b"\n" for f in cbc[:3]), "has 3 lines, expected 4"),
            ("no final line feed", b"\n".join(cbc), "line 4 is not ended by a line feed"),
            ("five lines", b"".join(f + b"\n" for f in cbc + [b""]), "has 5 lines, expected 4"),
            ("empty", b"", "has 0 lines, expected 4"),
            ("carriage return inside a line", b"\n".join(cbc[:3] + [b"Pass\rw0rd", b""]), "carriage return"),
            ("password not UTF-8", b"\n".join(cbc[:3] + [self.PASSWORD + b"\xff", b""]), "line 4 is not valid UTF-8"),
            ("key size not a number", b"\n".join([cbc[0], b"abc"] + cbc[2:] + [b""]), "line 2 (key size)"),
            ("IV size not whole bytes", b"\n".join(cbc[:2] + [b"100", cbc[3], b""]), "line 3 (IV size)"),
            ("unknown transformation", b"\n".join([b"NOPE/CBC/NoPadding"] + cbc[1:] + [b""]), "not an accepted cipher"),
            ("IV shorter than the block", b"\n".join(cbc[:2] + [b"64", cbc[3], b""]), "CBC needs an IV of 128 bits"),
            ("IV needed but size 0", b"\n".join(cbc[:2] + [b"0", cbc[3], b""]), "needs an IV"),
        ]
        for name, content, fragment in cases:
            with self.subTest(name):
                tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
                key_file = tmp / "bad.key"
                key_file.write_bytes(content)
                out = tmp / "out.vrel"
                result = pack(CONFIG["jars"] / "sample-app.jar", key_file, out)
                self.assert_one_line_refusal(result, 1, fragment, [self.PASSWORD])
                self.assertIn(f"key file {key_file}: ".encode(), result.stderr)
                self.assertEqual(sorted(p.name for p in tmp.iterdir()), ["bad.key"], "no archive, not even partial")

    def test_bad_command_lines_and_jars(self):
        tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
        key_file = tmp / "good.key"
        write_key_file(key_file, [b"AES/CBC/PKCS5Padding", b"128", b"128", self.PASSWORD])
        no_main = tmp / "no-main.jar"
        with zipfile.ZipFile(no_main, "w") as jar:
            jar.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n")
        not_a_jar = tmp / "not-a.jar"
        not_a_jar.write_bytes(b"plain text")
        app = CONFIG["jars"] / "sample-app.jar"
        out = tmp / "out.vrel"
        cases = [
            ("missing key file", [app, tmp / "absent.key", out], [], 1, "cannot be read"),
            ("jar without Main-Class", [no_main, key_file, out], [], 1, "has no Main-Class"),
            ("not a jar", [not_a_jar, key_file, out], [], 1, "cannot be read as a jar"),
            ("seed not hex", [app, key_file, out], ["--seed", "xyz1"], 2, "--seed"),
            ("odd seed", [app, key_file, out], ["--seed", "abc"], 2, "--seed"),
            ("unknown option", [app, key_file, out], ["--salt", "00"], 2, "unknown option --salt"),
            ("archive a folder", [app, key_file, tmp], [], 1, "is a folder; --out names the archive's file"),
            ("jar a folder", [tmp, key_file, out], [], 1, "is a folder, not a jar"),
        ]
        for name, (jar, key, archive), extra, exit_code, fragment in cases:
            with self.subTest(name):
                result = pack(jar, key, archive, *extra)
                self.assert_one_line_refusal(result, exit_code, fragment, [self.PASSWORD])
                self.assertFalse(out.exists())
        missing = subprocess.run([CONFIG["java"], "-jar", str(CONFIG["jars"] / "packer.jar"), "--jar", str(app)],
                                 capture_output=True, env=clean_env())
        self.assert_one_line_refusal(missing, 2, "--key-file and --out are required")


if __name__ == "__main__":
    run_suite(__doc__, ("--block-tool", "program printing the key block a filled launcher's record gives"),
              ("--pack-jar", "vrel-pack.jar, which makes the launcher"))
