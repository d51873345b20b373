#!/usr/bin/env python3
"""Times one launch of the sample through the runtime relay against the
host's own `java -jar` on the same archive.

    python3 bench/relay_launch.py [--runs N] [--tree DIR]

Uses what ./build.sh made in the build tree (default build/): dist/ (launcher
and archive), windows/java_relay.exe and the Wine prefix. A relayed launch is
`wine launcher.exe` in a shipment whose jre\\bin\\java.exe is the relay, timed
from start to its exit, its relay server started and ready beforehand. The host
run is `java` with the launcher's own runtime arguments in the same folder,
the key block written to its standard input. The two alternate, their order
swapped every pair, after two unmeasured runs of each. The Wine server and
its system processes are started first and stay up (until a minute after the
last run), so a relayed launch does not pay their start, as on a running
Windows.
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
RUNTIME_ARGS = ["-Xmx800m", "-XX:NewRatio=1", "-XX:+DisableAttachMechanism", "-jar", "pelorand-print.vrel"]
WARM_UP = 2


def key_block(key_file):
    lines = pathlib.Path(key_file).read_bytes().replace(b"\r\n", b"\n").split(b"\n")[:4]
    return b"".join(line + b"\r\n" for line in lines)


def relayed(folder, env):
    server = subprocess.Popen([sys.executable, str(ROOT / "relay" / "relay_server.py"), "--conn-file",
                               str(folder / "jre" / "bin" / "relay.conn"), "--idle", "120"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        if server.stdout.readline() != b"ready\n":
            raise RuntimeError("the relay server did not start")
        # Timed to the launcher's exit, its output going to files: Wine's
        # desktop process, started during the run, holds a pipe open a while
        # after the launcher has ended.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            start = time.perf_counter()
            launcher = subprocess.Popen(["wine", "launcher.exe"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                        stdout=out, stderr=err)
            status = launcher.wait(300)
            elapsed = time.perf_counter() - start
            out.seek(0)
            err.seek(0)
            printed = out.read()
            if status != 0:
                raise RuntimeError("relayed launch failed: %r" % err.read()[-500:])
        server.wait(30)
    finally:
        if server.poll() is None:
            server.kill()
        server.wait()
        server.stdout.close()
    return elapsed, printed


def host(folder, java, block):
    start = time.perf_counter()
    done = subprocess.run([java] + RUNTIME_ARGS, cwd=folder, input=block, capture_output=True, timeout=300)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        raise RuntimeError("host java failed: %r" % done.stderr[-500:])
    return elapsed, done.stdout


def summary(name, times):
    return "%-26s median %6.3f s   range %6.3f .. %6.3f s" % (name, statistics.median(times), min(times), max(times))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--tree", default=str(ROOT / "build"))
    options = parser.parse_args()
    tree = pathlib.Path(options.tree)
    relay = tree / "windows" / "java_relay.exe"
    for needed in (tree / "dist" / "launcher.exe", tree / "dist" / "pelorand-print.vrel", relay):
        if not needed.exists():
            sys.exit("relay_launch.py: %s is missing (run ./build.sh, then ./try.sh once)" % needed)
    java = shutil.which("java")
    env = dict(os.environ, WINEPREFIX=str(tree / "wineprefix"), WINEDEBUG="-all")
    env.pop("DISPLAY", None)
    block = key_block(ROOT / "samples" / "sample.key")
    # Wine's server and system processes, started here with no pipe of ours:
    # started by a timed launch they would hold its output open until they end.
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    subprocess.run(["wineserver", "-p60"], env=env, **quiet)
    subprocess.run(["wine", "cmd", "/c", "exit"], env=env, timeout=300, **quiet)

    with tempfile.TemporaryDirectory(prefix="relay-bench-") as work:
        folder = pathlib.Path(work)
        shutil.copy(tree / "dist" / "launcher.exe", folder)
        shutil.copy(tree / "dist" / "pelorand-print.vrel", folder)
        (folder / "jre" / "bin").mkdir(parents=True)
        shutil.copy(relay, folder / "jre" / "bin" / "java.exe")
        for _ in range(WARM_UP):
            relayed_out = relayed(folder, env)[1]
            host_out = host(folder, java, block)[1]
        if relayed_out != host_out:
            sys.exit("relay_launch.py: the two runs print different output")
        through_relay, direct = [], []
        for index in range(options.runs):
            pair = [lambda: through_relay.append(relayed(folder, env)[0]),
                    lambda: direct.append(host(folder, java, block)[0])]
            for run in (pair if index % 2 == 0 else reversed(pair)):
                run()

    print("%d paired runs, the sample application (key block, PBKDF2, decryption, three lines)" % options.runs)
    print(summary("launcher through the relay", through_relay))
    print(summary("host java -jar", direct))
    extra = [a - b for a, b in zip(through_relay, direct)]
    print("%-26s median %6.3f s   range %6.3f .. %6.3f s" % ("difference per pair", statistics.median(extra),
                                                            min(extra), max(extra)))


if __name__ == "__main__":
    main()
