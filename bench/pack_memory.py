#!/usr/bin/env python3
"""The packer's peak memory on a large application jar: one shipment made by
java -jar vrel-pack.jar from a generated jar (the sample application plus
incompressible entries, stored), its peak resident set size as the kernel
counts it for the child (wait4's ru_maxrss), and its time; once with the
runtime's default heap and once with -Xmx256m.

    python3 bench/pack_memory.py [--runs 3] [--size-mb 300] [--entry-kib 512] [--pack-jar build/vrel-pack.jar]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]


def big_jar(path, sample, size_mb, entry_kib):
    """The sample's entries, then random entries up to size_mb MB in all."""
    with zipfile.ZipFile(sample) as source, zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as jar:
        for info in source.infolist():
            jar.writestr(info, source.read(info))
        count = size_mb * 1000 * 1000 // (entry_kib * 1024)
        for index in range(count):
            jar.writestr("bulk/part-%05d.bin" % index, os.urandom(entry_kib * 1024))
    return path


def one_shipment(pack_jar, jar, key, out, heap):
    """(peak resident MiB, seconds, exit code) of one packer run."""
    command = ["java"] + (["-Xmx" + heap] if heap else []) + ["-jar", str(pack_jar), "--jar", str(jar),
                                                                "--key-file", str(key), "--out", str(out)]
    started = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.monotonic() - started
    child.returncode = os.waitstatus_to_exitcode(status)
    error = child.stderr.read().decode(errors="replace").strip()
    child.stderr.close()
    return usage.ru_maxrss / 1024, seconds, child.returncode, error


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--size-mb", type=int, default=300)
    parser.add_argument("--entry-kib", type=int, default=512)
    parser.add_argument("--pack-jar", type=Path, default=ROOT / "build" / "vrel-pack.jar")
    parser.add_argument("--sample", type=Path, default=ROOT / "build" / "jars" / "sample-app.jar")
    parser.add_argument("--key-file", type=Path, default=ROOT / "samples" / "sample.key")
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="vrel-pack-memory-") as tmp:
        jar = big_jar(Path(tmp) / "big.jar", options.sample, options.size_mb, options.entry_kib)
        print("jar: %.1f MB, entries of %d KiB" % (jar.stat().st_size / 1e6, options.entry_kib))
        for heap in (None, "256m"):
            peaks, times = [], []
            for run in range(options.runs):
                out = Path(tmp) / ("ship-%s-%d" % (heap or "default", run))
                peak, seconds, code, error = one_shipment(options.pack_jar, jar, options.key_file, out, heap)
                if code != 0:
                    print("heap %s, run %d: exit code %d: %s" % (heap or "default", run + 1, code, error))
                    break
                peaks.append(peak)
                times.append(seconds)
            if peaks:
                print("heap %-7s peak resident %.0f to %.0f MiB (median %.0f), %.1f to %.1f s, %d run(s)"
                      % (heap or "default", min(peaks), max(peaks), statistics.median(peaks), min(times),
                         max(times), len(peaks)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
