#!/usr/bin/env python3
"""Times making one shipment (launcher exe and archive) with the JDK alone,
against ./build.sh --jar of a tree from before the template, on the same
application jars.

    python3 bench/pack_shipment.py [--runs N] [--pack-jar JAR] [--before TREE]

The jars: Debian's Maven artifact library (installed with apt-get if
missing) and a generated jar of 20 MB (incompressible entries, so the
archive's sealing and digests meet every byte). Each run of a round, in a
fresh order each round:

  jar      java -jar vrel-pack.jar --jar APP --key-file KEY --seed S --out DIR
  before   TREE/build.sh --jar APP --key-file KEY --out DIR/launcher.exe (PACK_SEED=S)

--pack-jar defaults to build/vrel-pack.jar (./build.sh makes it). --before
names a checkout from before the template, built once with its ./build.sh
(its warm build is what is timed); without it only the jar is timed, e.g.

    git clone --quiet . /tmp/before && git -C /tmp/before checkout <commit> && /tmp/before/build.sh

Prints, per jar and way, the median and the range [min-max] over the rounds.
"""
import argparse
import os
import pathlib
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
KEY_FILE = ROOT / "samples" / "sample.key"
MAVEN_PACKAGE = "libmaven3-core-java"
MAVEN_JARS = ["/usr/share/java/maven3-artifact.jar", "/usr/share/java/maven-artifact.jar"]
SEED = "62656e6368"
BIG_JAR_BYTES = 20 * 1024 * 1024


def maven_jar():
    for candidate in MAVEN_JARS:
        if os.path.exists(candidate):
            return pathlib.Path(os.path.realpath(candidate))
    print("installing %s for its jar" % MAVEN_PACKAGE, file=sys.stderr)
    subprocess.run(["apt-get", "install", "-y", "-q", MAVEN_PACKAGE], check=True, capture_output=True)
    return maven_jar()


def big_jar(folder):
    """A 20 MB application jar of incompressible entries, the same every time."""
    path = folder / "big-20MB.jar"
    generator = random.Random(20)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as jar:
        jar.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: big.Main\r\n\r\n")
        for index in range(40):
            jar.writestr("big/data/%02d.bin" % index, generator.randbytes(BIG_JAR_BYTES // 40))
    return path


def timed(command, env=None):
    started = time.monotonic()
    done = subprocess.run(command, capture_output=True, env=dict(os.environ, **(env or {})), timeout=600)
    elapsed = time.monotonic() - started
    if done.returncode != 0:
        sys.exit("pack_shipment.py: %s failed: %s" % (" ".join(map(str, command)), done.stderr.decode(errors="replace")))
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--pack-jar", type=pathlib.Path, default=ROOT / "build" / "vrel-pack.jar")
    parser.add_argument("--before", type=pathlib.Path)
    args = parser.parse_args()
    if not args.pack_jar.exists():
        sys.exit("pack_shipment.py: no %s (run ./build.sh first)" % args.pack_jar)
    if args.before and not (args.before / "build.sh").exists():
        sys.exit("pack_shipment.py: %s holds no build.sh" % args.before)

    with tempfile.TemporaryDirectory(prefix="pack-shipment-") as tmp:
        tmp = pathlib.Path(tmp)
        jars = {"maven3-artifact": maven_jar(), "20 MB jar": big_jar(tmp)}
        ways = {
            "jar": lambda app, out: timed(["java", "-jar", str(args.pack_jar), "--jar", str(app), "--key-file",
                                           str(KEY_FILE), "--seed", SEED, "--out", str(out)]),
        }
        if args.before:
            ways["before"] = lambda app, out: timed(
                [str(args.before / "build.sh"), "--jar", str(app), "--key-file", str(KEY_FILE), "--out",
                 str(out / "launcher.exe")], env={"PACK_SEED": SEED})
        times = {(jar, way): [] for jar in jars for way in ways}
        order = list(times)
        # One untimed round: caches, a tree's first configure.
        for jar, way in order:
            ways[way](jars[jar], tmp / "warm")
        for _ in range(args.runs):
            random.shuffle(order)
            for jar, way in order:
                out = tmp / "out"
                shutil.rmtree(out, ignore_errors=True)
                times[(jar, way)].append(ways[way](jars[jar], out))
        for jar in jars:
            size = jars[jar].stat().st_size / (1024 * 1024)
            for way in ways:
                runs = times[(jar, way)]
                print("%-16s %5.1f MiB  %-7s median %6.2f s  [%.2f-%.2f] over %d runs"
                      % (jar, size, way, statistics.median(runs), min(runs), max(runs), len(runs)))


if __name__ == "__main__":
    main()
