#!/usr/bin/env python3
"""What the runtime writes into the temporary folder on the application's
behalf, watched (an inotify watch on a java.io.tmpdir of the test's own)
while small applications run from their jars and from the archive:

- ImageIO caches what it reads from a stream, and what it writes to one, in
  imageio*.tmp files; packed, the loader turns that cache off where it can,
  so a sealed PNG read by URL, by stream and through createImageInputStream
  leaves no file, while the application's own setUseCache(true) still makes
  them (which also shows the watch at work), and so do the first uses of
  ImageIO the loader does not reach. Every run prints what it plainly does.
- A font made from a stream is copied whole into a +~JF*.tmp file, which a
  copy of the folder taken while the application runs holds byte for byte,
  and a killed process leaves; the same font read from a file beside the
  archive leaves nothing.
- A runtime without java.desktop still runs the sample and an application
  that looks up ImageIO's service files by name.

    python3 tests/java/test_temporary_folder.py --jars OUT_DIR [--java JAVA]
"""
import ctypes
import os
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest
import zipfile
import zlib
from pathlib import Path

import java_env as common

SOURCES = Path(__file__).resolve().parent / "media_apps"
FONT = Path("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")
RUN_SECONDS = 120
# (first use of ImageIO, whether the packed run still writes ImageIO's cache files). From its jar every
# run writes them: the cache is on by default.
IMAGE_CASES = [
    ("reads", False),
    ("pool", False),
    ("own choice", True),
    # What the loader does not reach: a registry made before ImageIO, whose lookup of the application's
    # plugins runs before ImageIO is initialised, and a thread whose context loader leads elsewhere.
    ("registry first", True),
    ("outside loader", True),
]
# (name, how the font is made, how the run ends, whether its copy is left in the folder afterwards)
FONT_CASES = [
    ("from a stream, ended normally", "stream", "go", False),
    ("from a stream, killed", "stream", "kill", True),
    ("from a file beside the archive", "file", "go", False),
]
FIXTURE = {}


class FolderWatch:
    """The names of the files created in, or moved into, one folder while it
    is watched: a Linux inotify watch through ctypes. The kernel queues the
    events, so they are read once the run is over."""
    IN_MOVED_TO, IN_CREATE, IN_Q_OVERFLOW = 0x80, 0x100, 0x4000
    IN_NONBLOCK, IN_CLOEXEC = 0o4000, 0o2000000
    HEADER = struct.Struct("iIII")

    def __init__(self, folder):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(self.IN_NONBLOCK | self.IN_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if libc.inotify_add_watch(self.fd, os.fsencode(str(folder)), self.IN_CREATE | self.IN_MOVED_TO) < 0:
            error = ctypes.get_errno()
            os.close(self.fd)
            raise OSError(error, "inotify_add_watch")

    def __enter__(self):
        return self

    def __exit__(self, *_):
        os.close(self.fd)

    def created(self):
        names = []
        while True:
            try:
                data = os.read(self.fd, 1 << 16)
            except BlockingIOError:
                return names
            offset = 0
            while offset < len(data):
                _, mask, _, length = self.HEADER.unpack_from(data, offset)
                if mask & self.IN_Q_OVERFLOW:
                    raise RuntimeError("the watch lost events")
                start = offset + self.HEADER.size
                names.append(data[start:start + length].rstrip(b"\0").decode())
                offset = start + length


def png(width, height):
    """An RGB PNG of a pattern no two rows of which are alike."""
    rows = b"".join(b"\0" + bytes((x * 7 + y * 3) % 256 for x in range(width * 3)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def make_jar(path, main_class, classes, resources):
    """A jar of the compiled classes of mediaapp and the resources {entry: bytes}, starting main_class."""
    with zipfile.ZipFile(path, "w") as jar:
        jar.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: %s\r\n\r\n" % main_class)
        for each in sorted(classes.rglob("*.class")):
            jar.write(each, each.relative_to(classes).as_posix())
        for name, data in resources.items():
            jar.writestr(name, data)
    return path


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-tmpdir-")
    tmp = Path(FIXTURE["tmp"].name)
    classes = common.compile_classes({p.relative_to(SOURCES).as_posix(): p.read_text()
                                      for p in SOURCES.rglob("*.java")}, tmp / "classes")
    FIXTURE["picture"] = png(96, 64)
    jars = {
        "images": make_jar(tmp / "images.jar", "mediaapp.Images", classes,
                           {"mediaapp/picture.png": FIXTURE["picture"]}),
        # A service file of ImageIO's by name, which only PluginLookup reads.
        "lookup": make_jar(tmp / "lookup.jar", "mediaapp.PluginLookup", classes,
                           {"META-INF/services/javax.imageio.spi.ImageReaderSpi": b"mediaapp.NoReader\n"}),
    }
    if FONT.is_file():
        jars["fonts"] = make_jar(tmp / "fonts.jar", "mediaapp.Fonts", classes, {"mediaapp/font.ttf": FONT.read_bytes()})
    FIXTURE["shipments"] = {}
    for name, jar in jars.items():
        folder = tmp / name
        folder.mkdir()
        archive = folder / "app.vrel"
        packed = common.pack(jar, common.COMMITTED_KEY, archive)
        if packed.returncode != 0:
            raise RuntimeError("packing %s failed: %s" % (name, packed.stderr.decode(errors="replace")))
        FIXTURE["shipments"][name] = (jar, archive, packed.stderr.decode(errors="replace"))
    FIXTURE["block"] = common.key_block(common.key_fields(common.COMMITTED_KEY))
    FIXTURE["runs"] = 0


def tearDownModule():
    FIXTURE["tmp"].cleanup()


def case_folder(target):
    """A fresh working folder holding a copy of target (a jar or an archive) and a temporary folder of its own."""
    FIXTURE["runs"] += 1
    folder = Path(FIXTURE["tmp"].name) / ("run-%d" % FIXTURE["runs"])
    (folder / "tmp").mkdir(parents=True)
    shutil.copy(target, folder / target.name)
    return folder, folder / target.name


def command(target, folder, java=None):
    return [java or common.CONFIG["java"], *common.LAUNCHER_JVM_OPTIONS, "-Djava.io.tmpdir=%s" % (folder / "tmp"),
            # The runtime's font set-up writes a cache of its own under the user's home.
            "-Duser.home=%s" % folder, "-jar", str(target)]


def watched_run(target, args=(), java=None):
    """(result, the names of the files created in the run's temporary folder)."""
    folder, target = case_folder(target)
    stdin = FIXTURE["block"] if target.suffix == ".vrel" else b""
    try:
        watch = FolderWatch(folder / "tmp")
    except OSError as e:
        raise unittest.SkipTest("no inotify watch can be set here (%s): the temporary folder cannot be watched" % e)
    with watch:
        result = subprocess.run(command(target, folder, java) + list(args), input=stdin, capture_output=True,
                                env=common.clean_env(), cwd=folder, timeout=RUN_SECONDS)
        return result, watch.created()


class ImageIoCache(common.ToolTestCase):
    def test_sealed_images_leave_no_cache_file_unless_the_application_chose_the_cache(self):
        jar, archive, _ = FIXTURE["shipments"]["images"]
        for mode, packed_writes in IMAGE_CASES:
            with self.subTest(mode):
                plain, plain_files = watched_run(jar, [mode])
                packed, packed_files = watched_run(archive, [mode])
                self.assertEqual(plain.returncode, 0, plain.stderr)
                self.assertIn(b"createImageInputStream: 96x64", plain.stdout)
                # Four streams read and one written, each through a cache file of its own.
                self.assertEqual(len([n for n in plain_files if n.startswith("imageio")]), 5, plain_files)
                # The one difference the loader makes: what getUseCache answers once it turned the cache off.
                expected = plain.stdout if packed_writes else plain.stdout.replace(b"cache: true", b"cache: false")
                self.assertEqual((packed.returncode, packed.stdout, packed.stderr),
                                 (plain.returncode, expected, plain.stderr))
                if packed_writes:
                    self.assertTrue([n for n in packed_files if n.startswith("imageio")], packed_files)
                else:
                    self.assertEqual(packed_files, [])


class FontFromAStream(common.ToolTestCase):
    def setUp(self):
        if "fonts" not in FIXTURE["shipments"]:
            self.skipTest("%s is missing: tools/install_deps.sh installs fonts-dejavu-core" % FONT)

    def test_the_copy_lies_in_the_temporary_folder_while_it_runs_and_a_file_beside_the_archive_leaves_none(self):
        jar, archive, _ = FIXTURE["shipments"]["fonts"]
        font = FONT.read_bytes()
        for name, how, ending, left in FONT_CASES:
            with self.subTest(name):
                plain, _, _ = self.run_until_ready(jar, how, "go")
                packed, copy, created = self.run_until_ready(archive, how, ending)
                copies = [data for data in copy.values() if data == font]
                self.assertEqual(len(copies), 1 if how == "stream" else 0, sorted(copy))
                self.assertEqual(bool([n for n in created if n.startswith("+~JF")]), how == "stream", created)
                kept = [p for p in (packed.folder / "tmp").iterdir() if p.read_bytes() == font]
                self.assertEqual(bool(kept), left, kept)
                if ending == "go":
                    self.assertEqual((packed.returncode, packed.stdout, packed.stderr),
                                     (plain.returncode, plain.stdout, plain.stderr))
                else:
                    self.assertEqual(packed.returncode, -signal.SIGKILL)
                    self.assertEqual(packed.stdout, plain.stdout.replace(b"done\n", b""))

    def run_until_ready(self, target, how, ending):
        """(result, {name: bytes} of the temporary folder copied once the font is made, files created there)."""
        folder, target = case_folder(target)
        if how == "file":
            (folder / "fonts").mkdir()
            shutil.copy(FONT, folder / "fonts" / "font.ttf")
        stdin = FIXTURE["block"] if target.suffix == ".vrel" else b""
        with FolderWatch(folder / "tmp") as watch:
            process = subprocess.Popen(command(target, folder) + [how], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, env=common.clean_env(), cwd=folder)
            try:
                process.stdin.write(stdin)
                process.stdin.close()
                process.stdin = None
                first = self.ready_line(process)
                copy = {p.name: p.read_bytes() for p in (folder / "tmp").iterdir()}
                if ending == "kill":
                    process.kill()
                else:
                    (folder / "go").touch()
                rest, errors = process.communicate(timeout=RUN_SECONDS)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait(RUN_SECONDS)
            created = watch.created()
        result = subprocess.CompletedProcess(process.args, process.returncode, first + rest, errors)
        result.folder = folder
        return result, copy, created

    def ready_line(self, process):
        """The first line of the application, which it prints once the font is made."""
        line, deadline = b"", time.monotonic() + RUN_SECONDS
        while not line.endswith(b"\n") and time.monotonic() < deadline:
            readable, _, _ = select.select([process.stdout], [], [], 1)
            if readable:
                byte = os.read(process.stdout.fileno(), 1)
                if not byte:
                    break
                line += byte
        self.assertTrue(line.endswith(b"ready\n"), line + process.stderr.read() if process.poll() is not None else line)
        return line


class RuntimeWithoutDesktop(common.ToolTestCase):
    def test_the_loader_runs_without_java_desktop(self):
        runtime = Path(FIXTURE["tmp"].name) / "jre-without-desktop"
        linked = subprocess.run([common.jdk_tool("jlink"), "--add-modules", "java.base,java.management,jdk.management",
                                 "--output", str(runtime)], capture_output=True, timeout=300)
        self.assertEqual(linked.returncode, 0, linked.stderr)
        java = str(runtime / "bin" / "java")
        lookup_jar, lookup_archive, _ = FIXTURE["shipments"]["lookup"]
        sample = common.packed_sample(Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name)))
        cases = [("the sample", common.CONFIG["jars"] / "sample-app.jar", sample),
                 ("a lookup of ImageIO's service files", lookup_jar, lookup_archive)]
        for name, jar, archive in cases:
            with self.subTest(name):
                plain, _ = watched_run(jar, java=java)
                packed, _ = watched_run(archive, java=java)
                self.assertEqual(plain.returncode, 0, plain.stderr)
                self.assertEqual((packed.returncode, packed.stdout, packed.stderr),
                                 (plain.returncode, plain.stdout, plain.stderr))
        self.assertIn(b"image reader services: 1\njava.desktop: false", packed.stdout)

    def test_a_lookup_of_imageio_service_files_outside_imageio_changes_nothing(self):
        jar, archive, _ = FIXTURE["shipments"]["lookup"]
        plain, _ = watched_run(jar)
        packed, _ = watched_run(archive)
        self.assertEqual((packed.returncode, packed.stdout, packed.stderr), (0, plain.stdout, plain.stderr))
        self.assertIn(b"java.desktop: true", packed.stdout)


if __name__ == "__main__":
    common.run_suite(__doc__)
