#!/usr/bin/env python3
"""Times the loader's reading of a real application's entries against the
runtime's reading of the same jars, cold and warm.

    python3 bench/entry_reading.py [--runs N] [--passes N] [--jars DIR] [--java JAVA] [--app NAME]...

For each application (default: Jython and Clojure from Debian, each with the
jars its Class-Path names, as the packer packs them), every round starts two
runtimes with the launcher's options, in a fresh order: one reads every entry
of the jars as the runtime's class loader reads a jar's (JarFile, an array of
the entry's size filled from its inflating stream), the other every entry of
the archive through the loader (ApplicationEntries.bytesOf: the zip read, the
MAC, the IV, the decryption, the inflating), each PASSES times in entry order
(bench/EntryReading.java). Cold is the first pass of a fresh runtime, warm the
median of the last half of the passes. Opening (the jars' directories; the
archive's key derivation, cipher and index) is not timed. The figure of merit
is archive / jar, paired within a round; medians with the range [min-max].
"""
import argparse
import os
import pathlib
import random
import statistics
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))
import built_in  # noqa: E402

KEY_FILE = ROOT / "samples" / "sample.key"
DEBIAN = pathlib.Path("/usr/share/java")
APPS = {"jython": DEBIAN / "jython.jar", "clojure": DEBIAN / "clojure.jar", "rhino": DEBIAN / "js.jar"}


def clean_env():
    return {k: v for k, v in os.environ.items() if k not in built_in.OPTION_VARIABLES}


def class_path(jar):
    """The jar and every jar its Class-Path names, in the runtime's order, each once, as the packer takes them."""
    order, seen = [], set()

    def visit(path):
        path = path.resolve()
        if path in seen or not path.is_file():
            return
        seen.add(path)
        order.append(path)
        with zipfile.ZipFile(path) as z:
            try:
                manifest = z.read("META-INF/MANIFEST.MF").decode("utf-8", "replace")
            except KeyError:
                return
        joined = manifest.replace("\r\n", "\n").replace("\n ", "")
        for line in joined.split("\n"):
            if line.lower().startswith("class-path:"):
                for word in line.split(":", 1)[1].split():
                    url = urllib.parse.urljoin(path.as_uri(), word)
                    if url.startswith("file:"):
                        visit(pathlib.Path(urllib.request.url2pathname(urllib.parse.urlparse(url).path)))
    visit(jar)
    return order


def run(java, main_args):
    command = [java, *built_in.RUNTIME_OPTIONS, *main_args]
    result = subprocess.run(command, capture_output=True, env=clean_env())
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed: {result.stderr.decode(errors='replace')[-2000:]}")
    return [tuple(int(x) for x in line.split()) for line in result.stdout.decode().split("\n") if line]


def spread(values, unit=""):
    return f"{statistics.median(values):.3f}{unit} [{min(values):.3f}-{max(values):.3f}]"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5, help="interleaved rounds (default 5)")
    parser.add_argument("--passes", type=int, default=20, help="passes over the entries per runtime (default 20)")
    parser.add_argument("--jars", type=pathlib.Path, help="packer.jar (default: built afresh)")
    parser.add_argument("--java", default=os.environ.get("JAVA", "java"))
    parser.add_argument("--app", action="append", choices=sorted(APPS), help="default: jython and clojure")
    options = parser.parse_args()
    apps = options.app or ["jython", "clojure"]
    with tempfile.TemporaryDirectory(prefix="vrel-entries-") as tmp:
        work = pathlib.Path(tmp)
        jars = options.jars.resolve() if options.jars else work / "jars"
        if not options.jars:
            subprocess.run(["sh", str(ROOT / "java" / "build-jars.sh"), str(jars)], check=True)
        javac = str(pathlib.Path(subprocess.run(["sh", "-c", f"command -v {options.java}"], capture_output=True,
                                                text=True).stdout.strip()).resolve().with_name("javac"))
        classes = work / "classes"
        subprocess.run([javac, "--release", "8", "-nowarn", "-cp", str(jars / "packer.jar"), "-d", str(classes),
                        str(ROOT / "bench" / "EntryReading.java")], check=True)
        bench = ["-cp", f"{classes}{os.pathsep}{jars / 'packer.jar'}", "vrelrt.loader.jar.EntryReading"]
        sides = {}
        for app in apps:
            archive = work / f"{app}.vrel"
            subprocess.run([options.java, "-jar", str(jars / "packer.jar"), "--jar", str(APPS[app]),
                            "--key-file", str(KEY_FILE), "--out", str(archive)], check=True, env=clean_env(),
                           stderr=subprocess.DEVNULL)
            sides[app] = {"jar": [*bench, "jar", str(options.passes), *map(str, class_path(APPS[app]))],
                          "archive": [*bench, "archive", str(options.passes), str(archive), str(KEY_FILE)]}
        times = {(app, side): [] for app in apps for side in ("jar", "archive")}
        order = list(times)
        for _ in range(options.runs):
            random.shuffle(order)
            for app, side in order:
                times[(app, side)].append(run(options.java, sides[app][side]))
        print(f"{options.runs} interleaved rounds of {options.passes} passes; seconds per pass over every entry,"
              f" median [min-max]")
        for app in apps:
            jar, archive = times[(app, "jar")], times[(app, "archive")]
            if {p[1] for r in jar for p in r} != {p[1] for r in archive for p in r}:
                sys.exit(f"{app}: the archive's entries do not add up to the jars' bytes")
            print(f"{app}: {len(sides[app]['jar']) - len(bench) - 2} jars, {jar[0][0][1] / 2**20:.1f} MiB of entries")
            for label, pick in (("cold", lambda r: r[0][0]),
                                ("warm", lambda r: statistics.median(p[0] for p in r[len(r) // 2:]))):
                j = [pick(r) / 1e9 for r in jar]
                a = [pick(r) / 1e9 for r in archive]
                print(f"  {label}: jar {spread(j, ' s')}, archive {spread(a, ' s')},"
                      f" archive / jar {spread([x / y for x, y in zip(a, j)], 'x')}")


if __name__ == "__main__":
    main()
