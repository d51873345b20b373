#!/usr/bin/env python3
"""Times applications run from their jars and from the archive: one small
job each, from the runtime's start to its exit, with the launcher's runtime
options, in a fresh folder and a fresh order every round; its wall time and
its processor time (user and system, of the runtime and every thread of it,
as the kernel accounts a child that has ended).

    python3 bench/real_app_startup.py [--runs N] [--jars DIR] [--java JAVA] [--app NAME]... [--against DIR]
                                      [--key-file FILE] [--plain-java JAVA]

Pinned to two processors, as a two-core laptop runs it:

    taskset -c 0,1 python3 bench/real_app_startup.py --runs 21

The applications (default: sample, maven, rhino, clojure): the sample;
Debian's Maven artifact library, whose Main-Class compares two versions;
and the first case of each application of tests/java/test_real_applications.py
(rhino, xalan, antlr, h2, clojure, jython), each packed with the jars its
Class-Path names. DIR holds packer.jar (java/build-jars.sh DIR builds it; by
default it is built into a temporary folder). JAVA may be any runtime, a
vendor's among them. --plain-java runs the plain jar on another runtime: a
vendor's runtime carries the loader's option as its own, which a plain jar
cannot start with, so the plain jar runs on what a vendor would link for
it (with its class-data archive). For each application: the
median of the plain runs and of the packed runs, each with its range
[min-max] over the rounds, and packed - plain, paired within a round, as its
median and range. --against DIR also packs each application with the
packer.jar in DIR and runs that archive in the same rounds: this archive
minus that one, paired. The applications are packed with a key file that
packer.jar's --new-key-file writes, as the vendor's flow makes one, unless
--key-file names another.
"""
import argparse
import os
import pathlib
import random
import resource
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "java"))
import java_env  # noqa: E402
import test_real_applications as real  # noqa: E402

MAVEN_JARS = [pathlib.Path("/usr/share/java/maven3-artifact.jar"), pathlib.Path("/usr/share/java/maven-artifact.jar")]
DEFAULT_APPS = ["sample", "maven", "rhino", "clojure"]
# name: (application, arguments, input files from tests/java/real_apps)
JOBS = {"sample": (None, [], []), "maven": (None, ["1.0", "1.0.1-SNAPSHOT"], [])}
for case in real.CASES:
    if case[0] not in JOBS:
        JOBS[case[0]] = (real.APPS[case[0]], case[2], case[3])


def timed(run):
    """(wall seconds, processor seconds) of one run: the children's rusage grows by the runtime's once it is reaped."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.monotonic()
    result = run()
    elapsed = time.monotonic() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode != 0:
        raise RuntimeError("a run failed: %s" % result.stderr.decode(errors="replace")[-2000:])
    return elapsed, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def pack(name, jars, tmp, key_file, label):
    """(the jar run plain, its archive packed with DIR's packer, the application or None)."""
    app, _, _ = JOBS[name]
    folder = tmp / ("%s-%s" % (name, label))
    folder.mkdir()
    if name == "sample":
        jar = jars / "sample-app.jar"
    elif name == "maven":
        jar = next((p for p in MAVEN_JARS if p.is_file()), None)
        if jar is None:
            sys.exit("%s is missing: tools/install_deps.sh installs it" % MAVEN_JARS[0])
    else:
        jar = real.main_jar(app, folder)
    archive = folder / "archive.vrel"
    java_env.CONFIG["jars"] = jars
    packed = java_env.pack(jar, key_file, archive)
    if packed.returncode != 0:
        sys.exit("packing %s failed: %s" % (name, packed.stderr.decode(errors="replace")))
    if app is not None and app.beside:
        # Beside the archive, as the application is shipped: code that finds its jar's folder looks there.
        app.beside(folder)
    return jar, archive


def runner(name, jar, archive, tmp, key_file, java):
    """A function that runs the job on java in a fresh folder: the plain jar when archive is None."""
    app, args, inputs = JOBS[name]
    block = java_env.key_block(java_env.key_fields(key_file))
    count = [0]

    def run():
        count[0] += 1
        where = tmp / ("%s-%s-%d" % (name, "plain" if archive is None else archive.parent.name, count[0]))
        where.mkdir()
        for each in inputs:
            (where / each).write_bytes((real.HERE / each).read_bytes())
        java_env.CONFIG["java"] = java
        if archive is None:
            return java_env.run_jar(jar, args=args, cwd=where, timeout=300)
        return java_env.run_jar(archive, block, args, cwd=where, timeout=300)
    return run


def span(values):
    return "%.3f [%.3f-%.3f]" % (statistics.median(values), min(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--jars", type=pathlib.Path)
    parser.add_argument("--java", default="java")
    parser.add_argument("--plain-java", help="the runtime the plain jar runs on (default: --java)")
    parser.add_argument("--app", action="append", choices=sorted(JOBS))
    parser.add_argument("--against", type=pathlib.Path, help="packer.jar of another loader to run in the same rounds")
    parser.add_argument("--key-file", type=pathlib.Path, help="the key file to pack with (default: a new one)")
    options = parser.parse_args()
    apps = options.app or DEFAULT_APPS
    with tempfile.TemporaryDirectory(prefix="vrel-real-bench-") as name:
        tmp = pathlib.Path(name)
        jars = options.jars
        if jars is None:
            jars = tmp / "jars"
            subprocess.run(["sh", str(ROOT / "java" / "build-jars.sh"), str(jars)], check=True)
        java_env.CONFIG.update(java=options.java)
        key_file = options.key_file
        if key_file is None:
            key_file = tmp / "vendor.key"
            subprocess.run([options.java, "-jar", str(jars / "packer.jar"), "--new-key-file", str(key_file)], check=True,
                           capture_output=True)
        variants = {}
        for app in apps:
            jar, archive = pack(app, jars.resolve(), tmp, key_file, "packed")
            variants[(app, "plain")] = runner(app, jar, None, tmp, key_file, options.plain_java or options.java)
            variants[(app, "packed")] = runner(app, jar, archive, tmp, key_file, options.java)
            if options.against:
                _, other = pack(app, options.against.resolve(), tmp, key_file, "against")
                variants[(app, "against")] = runner(app, jar, other, tmp, key_file, options.java)
        times = {key: [] for key in variants}
        order = list(variants)
        for _ in range(options.runs):
            random.shuffle(order)
            for key in order:
                times[key].append(timed(variants[key]))
        print("%d interleaved rounds on %d processors, from the runtime's start to its exit, seconds, median [min-max]"
              % (options.runs, len(os.sched_getaffinity(0))))
        for index, what in ((0, "wall time"), (1, "processor time")):
            print("\n%s" % what)
            print("%-8s %-22s %-22s %-22s%s" % ("app", "plain", "packed", "packed - plain, paired",
                                                "  packed - against, paired" if options.against else ""))
            for app in apps:
                plain = [t[index] for t in times[(app, "plain")]]
                packed = [t[index] for t in times[(app, "packed")]]
                line = "%-8s %-22s %-22s %-22s" % (app, span(plain), span(packed),
                                                   span([p - q for p, q in zip(packed, plain)]))
                if options.against:
                    other = [t[index] for t in times[(app, "against")]]
                    line += "  " + span([p - o for p, o in zip(packed, other)])
                print(line)


if __name__ == "__main__":
    main()
