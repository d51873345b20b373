#!/usr/bin/env python3
"""Times the real launcher's archive check under Wine against the openssl
command line, and reports the launcher's peak memory.

    python3 bench/verify_under_wine.py [--runs N] [--size-mib N]

Builds a launcher for a 1 KiB and a large archive (512 MiB by default) into
build/bench, with a stand-in runtime that exits at once, so a run is the two
digest passes plus the process start. The openssl figure is
`openssl dgst -md5 FILE` plus `openssl dgst -sha1 FILE`, each a process of
its own, as the launcher's two passes are two reads of the file. The 1 KiB
run measures what Wine's start of the two processes costs, so the
verification itself is the large run less the small one.
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
TREE = ROOT / "build" / "bench"
ENV = dict(os.environ, WINEPREFIX=str(TREE / "wineprefix"), WINEDEBUG="-all")
ENV.pop("DISPLAY", None)


def sh(args, env=ENV, **kwargs):
    return subprocess.run([str(a) for a in args], check=True, env=env, **kwargs)


def write_archive(path, size):
    block = os.urandom(1 << 20)
    with open(path, "wb") as out:
        while size > 0:
            out.write(block[:min(size, len(block))])
            size -= len(block)


def shipment(name, size):
    folder = TREE / name
    if folder.exists():
        shutil.rmtree(folder)
    (folder / "jre" / "bin").mkdir(parents=True)
    archive = TREE / (name + ".vrel")
    write_archive(archive, size)
    # build.sh puts a copy beside the exe, under the name the launcher expects.
    sh([ROOT / "build.sh", "--archive", archive, "--out", folder / "launcher.exe"],
       stdout=subprocess.DEVNULL, env=dict(ENV, LAUNCHER_BUILD_DIR=str(TREE)))
    sh(["cmake", "--build", TREE / "windows", "--target", "fake_java"], stdout=subprocess.DEVNULL)
    shutil.copy(TREE / "windows" / "fake_java.exe", folder / "jre" / "bin" / "java.exe")
    return folder


def timed(args, cwd, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run([str(a) for a in args], cwd=cwd, env=ENV, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def peak_kib(args, cwd):
    """The largest resident set of any process the command ran (GNU time)."""
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + [str(a) for a in args], cwd=cwd, env=ENV,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return int(done.stderr.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--size-mib", type=int, default=512)
    options = parser.parse_args()

    TREE.mkdir(parents=True, exist_ok=True)
    sh([str(ROOT / "tools" / "wine_prefix.sh"), str(TREE / "wineprefix")])
    small = shipment("small", 1024)
    large = shipment("large", options.size_mib << 20)
    # A server that stays up, as on a desktop, so start-up is the launcher's own.
    subprocess.run(["wineserver", "-p"], env=ENV)
    try:
        launcher = ["wine", "launcher.exe"]
        for folder in (small, large):
            timed(launcher, folder, 1)  # warm: page cache, first start in the prefix
        base = timed(launcher, small, options.runs)
        ours = timed(launcher, large, options.runs)
        archive = TREE / "large.vrel"
        md5 = timed(["openssl", "dgst", "-md5", archive], large, options.runs)
        sha1 = timed(["openssl", "dgst", "-sha1", archive], large, options.runs)
        small_peak = peak_kib(launcher, small)
        large_peak = peak_kib(launcher, large)
    finally:
        subprocess.run(["wineserver", "-k"], env=ENV)

    print("archive %d MiB, median of %d runs" % (options.size_mib, options.runs))
    print("launcher under Wine, 1 KiB archive (start-up):  %.3f s" % base)
    print("launcher under Wine, large archive:            %.3f s" % ours)
    print("openssl dgst -md5 + openssl dgst -sha1:         %.3f s (%.3f + %.3f)" % (md5 + sha1, md5, sha1))
    print("ratio, whole launcher run / openssl:             %.2fx" % (ours / (md5 + sha1)))
    # Wine's process start-up (launcher and child) is the same for both sizes.
    print("ratio, verification (large - 1 KiB run) / openssl: %.2fx" % ((ours - base) / (md5 + sha1)))
    print("peak resident memory: 1 KiB archive %d KiB, large archive %d KiB (difference %d KiB)"
          % (small_peak, large_peak, large_peak - small_peak))


if __name__ == "__main__":
    sys.exit(main())
