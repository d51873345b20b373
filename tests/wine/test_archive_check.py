"""The archive check of the real launcher under Wine."""
import hashlib
import subprocess
import unittest

from wine_env import (ARCHIVE, TREE, WINDOWS, Shipment, WineTestCase, build_launcher, message, probe, report, windows_path,
                      wine_environment)

ERROR_FILE_NOT_FOUND = 2
ERROR_SHARING_VIOLATION = 32


class Variants:
    """Launchers built once for the archives these tests need."""
    built = {}

    @classmethod
    def launcher(cls, name, **options):
        if name not in cls.built:
            cls.built[name] = build_launcher(TREE / "variants-out" / name / "launcher.exe", **options)
        return cls.built[name]


class ArchiveCheck(WineTestCase):
    def archive_path(self, folder):
        return windows_path(folder / ARCHIVE)

    def test_missing_archive(self):
        shipment = Shipment(self.folder, archive=None)
        self.assertFails(shipment.run(),
                         "open %s: %s" % (self.archive_path(self.folder), message(ERROR_FILE_NOT_FOUND)))

    def test_another_file(self):
        shipment = Shipment(self.folder)
        (self.folder / ARCHIVE).write_bytes(b"some other archive")
        self.assertFails(shipment.run(), "invalid jar with MD5")

    def test_right_md5_other_sha1(self):
        archive = (TREE / "dist" / ARCHIVE).read_bytes()
        launcher = Variants.launcher("sha1-only", md5=hashlib.md5(archive).hexdigest(), sha1="00" * 20)
        self.assertFails(Shipment(self.folder, launcher=launcher).run(), "invalid jar with SHA-1")

    def test_the_unfilled_template_refuses_every_archive(self):
        # Its record holds digests of length 0, which no archive has.
        for name, content in (("the sample's", (TREE / "dist" / ARCHIVE).read_bytes()), ("an empty one", b"")):
            with self.subTest(archive=name):
                folder = self.folder / name.replace(" ", "_").replace("'", "")
                folder.mkdir()
                shipment = Shipment(folder, launcher=WINDOWS / "launcher_template.exe")
                (folder / ARCHIVE).write_bytes(content)
                status, out, err = shipment.run()
                self.assertFails((status, out, err), "invalid jar with MD5")
                self.assertNotIn("cmdline", report(out))

    def test_empty_archive(self):
        empty = self.folder / "empty.vrel"
        empty.write_bytes(b"")
        # The packer takes no archive it cannot open: the digests are given.
        launcher = Variants.launcher("empty", md5=hashlib.md5(b"").hexdigest(), sha1=hashlib.sha1(b"").hexdigest())
        app = self.folder / "app"
        app.mkdir()
        status, _, err = Shipment(app, launcher=launcher, archive=empty).run()
        self.assertEqual(status, 0, err)

    def test_directory_in_the_archive_place(self):
        shipment = Shipment(self.folder, archive=None)
        (self.folder / ARCHIVE).mkdir()
        expected = probe("read", self.archive_path(self.folder))
        self.assertFails(shipment.run(), "read %s: %s" % (self.archive_path(self.folder), expected))

    def held(self, share):
        """Runs the launcher while another process holds the archive open."""
        shipment = Shipment(self.folder)
        with subprocess.Popen(["wine", WINDOWS / "hold_file.exe", self.archive_path(self.folder), share, "60"],
                              env=wine_environment(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) as holder:
            try:
                self.assertEqual(holder.stdout.readline(), b"held\n")
                return shipment.run()
            finally:
                holder.kill()

    def test_held_without_read_sharing(self):
        self.assertFails(self.held("none"),
                         "open %s: %s" % (self.archive_path(self.folder), message(ERROR_SHARING_VIOLATION)))

    def test_held_with_read_sharing(self):
        status, _, err = self.held("read")
        self.assertEqual(status, 0, err)

    def test_long_path(self):
        # The working directory itself must stay below MAX_PATH, so the
        # archive's path lands just past the extended-length threshold.
        deep = self.folder
        while len(self.archive_path(deep / ("d" * 40))) < 250:
            deep = deep / ("d" * 40)
        deep = deep / ("e" * (250 - len(self.archive_path(deep)) - 1))
        deep.mkdir(parents=True)
        self.assertEqual(len(self.archive_path(deep)), 250)
        shipment = Shipment(deep)
        status, out, err = shipment.run()
        self.assertEqual(status, 0, err)
        (deep / ARCHIVE).unlink()
        self.assertFails(shipment.run(), "open %s: %s" % (self.archive_path(deep), message(ERROR_FILE_NOT_FOUND)))

    def test_non_ascii_path_in_the_failure_text(self):
        folder = self.folder / "caf\u00e9 \u00fc\u4e2d"
        folder.mkdir()
        shipment = Shipment(folder, archive=None)
        self.assertFails(shipment.run(), "open %s: %s" % (self.archive_path(folder), message(ERROR_FILE_NOT_FOUND)))


class DigestsUnderWine(unittest.TestCase):
    def test_simd_and_portable_paths_on_a_four_byte_aligned_stack(self):
        selftest = WINDOWS / "digest_selftest.exe"
        if not selftest.exists():
            self.skipTest("digest_selftest not built")
        done = subprocess.run(["wine", selftest], env=wine_environment(), capture_output=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
