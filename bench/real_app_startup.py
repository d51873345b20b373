#!/usr/bin/env python3
"""Times the real applications of tests/java/test_real_applications.py run
from their jars and from the archive: one small job each, from the
runtime's start to its exit, in a fresh order every round and with the
launcher's runtime options.

    python3 bench/real_app_startup.py [--runs N] [--jars DIR] [--java JAVA]

DIR holds packer.jar (java/build-jars.sh DIR builds it; by default it is
built into a temporary folder). For each application: the median of the
plain runs and of the packed runs, each with its range [min-max] over the
rounds, and the median of packed - plain, paired within a round.
"""
import argparse
import pathlib
import random
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "java"))
import java_env  # noqa: E402
import test_real_applications as real  # noqa: E402

# One job each: the first case of every application, the one that succeeds.
JOBS = {}
for case in real.CASES:
    JOBS.setdefault(case[0], case)


def timed(run):
    started = time.monotonic()
    result = run()
    elapsed = time.monotonic() - started
    if result.returncode != 0:
        raise RuntimeError("a run failed: %s" % result.stderr.decode(errors="replace")[-2000:])
    return elapsed


def prepare(app_name, tmp):
    """(plain run, packed run): each a function that runs the job in a fresh folder."""
    app = real.APPS[app_name]
    _, (jar, archive) = real.pack(app, tmp)
    _, name, args, inputs = JOBS[app_name]
    block = java_env.key_block(java_env.key_fields(java_env.COMMITTED_KEY))
    count = [0]

    def folder(beside):
        count[0] += 1
        where = tmp / ("%s-%d" % (app_name, count[0]))
        where.mkdir()
        for each in inputs:
            (where / each).write_bytes((real.HERE / each).read_bytes())
        if beside and app.beside:
            app.beside(where)
        return where

    def plain():
        return java_env.run_jar(jar, args=args, cwd=folder(False), timeout=300)

    def packed():
        return java_env.run_jar(archive, block, args, cwd=folder(True), timeout=300)
    return plain, packed


def span(values):
    return "%.3f s [%.3f-%.3f]" % (statistics.median(values), min(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--jars", type=pathlib.Path)
    parser.add_argument("--java", default="java")
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="vrel-real-bench-") as name:
        tmp = pathlib.Path(name)
        jars = options.jars
        if jars is None:
            jars = tmp / "jars"
            subprocess.run(["sh", str(ROOT / "java" / "build-jars.sh"), str(jars)], check=True)
        java_env.CONFIG.update(java=options.java, jars=jars.resolve())
        runs = {app: prepare(app, tmp) for app in JOBS}
        times = {(app, way): [] for app in JOBS for way in ("plain", "packed")}
        for _ in range(options.runs):
            order = [(app, way) for app in JOBS for way in ("plain", "packed")]
            random.shuffle(order)
            for app, way in order:
                times[(app, way)].append(timed(runs[app][0 if way == "plain" else 1]))
        print("%-8s %-28s %-28s %s" % ("app", "plain", "packed", "packed - plain (paired median)"))
        for app in JOBS:
            plain, packed = times[(app, "plain")], times[(app, "packed")]
            added = statistics.median(p - q for p, q in zip(packed, plain))
            print("%-8s %-28s %-28s %+.3f s" % (app, span(plain), span(packed), added))


if __name__ == "__main__":
    main()
