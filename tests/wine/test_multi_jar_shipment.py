"""./build.sh --jar on an application of two jars (the main jar's Class-Path
names the library's) packs both into the one archive, and ./try.sh runs the
shipment under Wine through the relay and prints what the plain
application prints."""
import pathlib
import subprocess
import unittest
import zipfile

from relay_env import marked_folder
from wine_env import ROOT, TREE, build_launcher, wine_environment

SOURCES = pathlib.Path(__file__).resolve().parent / "multi_jar_app"


def jar(path, classes, manifest, extra=()):
    """A jar of the class files under classes, with the manifest and extra (name, bytes) entries."""
    path.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(path, "w") as out:
        out.writestr("META-INF/MANIFEST.MF", manifest)
        for name, data in extra:
            out.writestr(name, data)
        for file in sorted(classes.rglob("*.class")):
            out.write(file, str(file.relative_to(classes)))


def application(folder):
    """main.jar and lib/greeting.jar in folder."""
    lib_classes, app_classes = folder / "lib-classes", folder / "app-classes"
    subprocess.run(["javac", "--release", "8", "-d", str(lib_classes)]
                   + [str(p) for p in sorted((SOURCES / "lib").rglob("*.java"))], check=True, timeout=300)
    subprocess.run(["javac", "--release", "8", "-cp", str(lib_classes), "-d", str(app_classes)]
                   + [str(p) for p in sorted((SOURCES / "app").rglob("*.java"))], check=True, timeout=300)
    greeting = (SOURCES / "lib" / "multijar" / "lib" / "greeting.txt").read_bytes()
    jar(folder / "lib" / "greeting.jar", lib_classes,
        "Manifest-Version: 1.0\r\nImplementation-Title: greeting library\r\n\r\n",
        [("multijar/lib/greeting.txt", greeting), ("META-INF/services/java.lang.Runnable", b"multijar.lib.Greeting\n")])
    jar(folder / "main.jar", app_classes,
        "Manifest-Version: 1.0\r\nMain-Class: multijar.Main\r\nClass-Path: lib/greeting.jar\r\n\r\n")
    return folder / "main.jar"


class MultiJarShipment(unittest.TestCase):
    def test_try_sh_prints_what_the_plain_application_prints(self):
        with marked_folder("multi-jar") as name:
            folder = pathlib.Path(name)
            main = application(folder / "app")
            plain = subprocess.run(["java", "-jar", str(main)], capture_output=True, timeout=300)
            self.assertEqual(plain.returncode, 0, plain.stderr)
            self.assertIn(b"library from: greeting.jar", plain.stdout)
            exe = build_launcher(folder / "ship" / "launcher.exe", jar=main)
            self.assertEqual(sorted(p.name for p in exe.parent.iterdir()), ["launcher.exe", "pelorand-print.vrel"])
            tried = subprocess.run([str(ROOT / "try.sh"), str(exe.parent)], capture_output=True, timeout=600,
                                   env=dict(wine_environment(), LAUNCHER_BUILD_DIR=str(TREE)))
            printed = tried.stdout.decode("utf-8", "replace").replace("\r\n", "\n").splitlines()
            self.assertEqual(tried.returncode, 0, tried.stderr)
            self.assertTrue(printed[0].startswith("== launcher.exe under Wine"), printed)
            self.assertEqual(printed[-1], "== launcher.exe exited with status 0")
            self.assertEqual(printed[1:-1], plain.stdout.decode().splitlines())


if __name__ == "__main__":
    unittest.main()
