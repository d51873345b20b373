"""./try.sh FOLDER [ARG]...: with no ARG, the launcher under Wine with the
relay, whose runtime is the shipment's own jre/ where this machine can run
it (a jlink image made here) and the host's java otherwise (a Windows jre);
with ARGs, which no launcher passes on, the archive run by that runtime as
the launcher would start it, the ARGs after it, once its digests are the
exe's. A runtime too bare for the loader shows which one ran: the host's
would have run the sample."""
import os
import pathlib
import shutil
import subprocess
import unittest

from relay_env import marked_folder, pack
from wine_env import ARCHIVE, ROOT, TREE, wine_environment

SAMPLE_LINES = ["greeting: Hello from a resource inside the sample application.", "edition: resource edition 1"]
NO_ARGUMENTS = "try.sh: the launcher passes the application no arguments"
CANNOT_RUN_HERE = "cannot run on this machine; the host's java stands in for it"
TOO_BARE = "refusing to run: this Java runtime lacks the java.management module"


def jlink(out, modules):
    subprocess.run(["jlink", "--add-modules", ",".join(modules), "--no-header-files", "--no-man-pages",
                    "--output", str(out)], check=True, capture_output=True, timeout=300)
    return out


def with_release(jre, folder, release):
    """A jre folder whose release file says release, its runtime jre's."""
    folder.mkdir()
    for entry in jre.iterdir():
        if entry.name != "release":
            (folder / entry.name).symlink_to(entry)
    (folder / "release").write_text(release)
    return folder


class Try(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._marked = marked_folder("try")
        cls.folder = pathlib.Path(cls._marked.name)
        cls.jres = {
            "linux": jlink(cls.folder / "jre-linux", ["java.base", "java.management", "jdk.management"]),
            "bare": jlink(cls.folder / "jre-bare", ["java.base"]),
        }
        cls.jres["bare, named Linux"] = with_release(cls.jres["bare"], cls.folder / "jre-named-linux",
                                                     'OS_NAME="Linux"\nOS_ARCH="%s"\n' % this_arch())
        cls.jres["bare, named Windows"] = with_release(cls.jres["bare"], cls.folder / "jre-named-windows",
                                                       'OS_NAME="Windows"\nOS_ARCH="amd64"\n')
        cls.other_archive = pack(TREE / "jars" / "sample-app.jar", cls.folder / "other.vrel", seed="6f74686572")

    @classmethod
    def tearDownClass(cls):
        cls._marked.cleanup()

    def shipment(self, name, jre, archive=TREE / "dist" / ARCHIVE):
        folder = self.folder / name
        folder.mkdir()
        shutil.copy(TREE / "dist" / "launcher.exe", folder)
        shutil.copy(archive, folder / ARCHIVE)
        if jre:
            (folder / "jre").symlink_to(self.jres[jre])
        return folder

    def test_runtimes_and_arguments(self):
        launcher, direct = "== launcher.exe under Wine, its runtime relayed to %s", "== %s in %s, with %d argument(s)"
        own, host = "{folder}/jre/bin/java", shutil.which("java")
        # (case, jre, ARGs, exit status, first line, the application's lines, lines of stderr)
        cases = [
            ("the launcher, no jre", None, [], 0, launcher % host,
             ["sample app started with 0 argument(s)"] + SAMPLE_LINES, []),
            ("arguments, no jre", None, ["one", "two words", ""], 0, direct % (ARCHIVE, host, 3),
             ["sample app started with 3 argument(s)", "argument 0: [one]", "argument 1: [two words]",
              "argument 2: []"] + SAMPLE_LINES, [NO_ARGUMENTS]),
            ("the launcher, a Linux jre", "linux", [], 0, launcher % own,
             ["sample app started with 0 argument(s)"] + SAMPLE_LINES, []),
            ("arguments, a Linux jre", "linux", ["-x"], 0, direct % (ARCHIVE, own, 1),
             ["sample app started with 1 argument(s)", "argument 0: [-x]"] + SAMPLE_LINES, [NO_ARGUMENTS]),
            ("the launcher, a bare Linux jre", "bare", [], 2, launcher % own, [], [TOO_BARE, "panic: exit status 8"]),
            ("arguments, a bare Linux jre", "bare", ["x"], 8, direct % (ARCHIVE, own, 1), [], [TOO_BARE]),
            ("a release naming Linux here", "bare, named Linux", [], 2, launcher % own, [], [TOO_BARE]),
            ("a release naming Windows", "bare, named Windows", [], 0, launcher % host,
             ["sample app started with 0 argument(s)"] + SAMPLE_LINES, [CANNOT_RUN_HERE]),
        ]
        for index, (case, jre, args, status, first, app, errors) in enumerate(cases):
            with self.subTest(case):
                folder = self.shipment("case-%d" % index, jre)
                done = try_sh(folder, *args)
                printed = lines(done.stdout)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertEqual(printed[0], first.format(folder=folder))
                self.assertEqual(printed[1:-1], app, done.stderr)
                for line in errors:
                    self.assertTrue(any(line in each for each in lines(done.stderr)), "%s: %r" % (line, done.stderr))

    def test_a_build_tree_named_from_the_working_folder(self):
        # Wine takes its prefix only as an absolute path.
        folder = self.shipment("relative-build", None)
        done = try_sh(folder, build=os.path.relpath(TREE, folder), cwd=folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(lines(done.stdout)[1:-1], ["sample app started with 0 argument(s)"] + SAMPLE_LINES)

    def test_arguments_for_an_archive_the_exe_was_not_made_for(self):
        folder = self.shipment("other-archive", None, archive=self.other_archive)
        done = try_sh(folder, "x")
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertEqual(lines(done.stderr)[-1], "try.sh: %s/%s is not the archive launcher.exe was made for"
                         % (folder, ARCHIVE))
        self.assertEqual(done.stdout, b"", "the runtime never started")


def this_arch():
    return subprocess.run(["uname", "-m"], capture_output=True, text=True, check=True).stdout.strip()


def try_sh(folder, *args, build=TREE, cwd=None):
    return subprocess.run([str(ROOT / "try.sh"), str(folder), *args], capture_output=True, timeout=600, cwd=cwd,
                          env=dict(wine_environment(), LAUNCHER_BUILD_DIR=str(build)))


def lines(data):
    return data.decode("utf-8", "replace").replace("\r\n", "\n").splitlines()


if __name__ == "__main__":
    unittest.main()
