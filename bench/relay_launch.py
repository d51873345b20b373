#!/usr/bin/env python3
"""Times one launch of the sample through the runtime relay against the
host's own `java -jar` on the same archive and on the plain jar.

    python3 bench/relay_launch.py [--runs N] [--tree DIR]

Uses what ./build.sh made in the build tree (default build/): dist/ (launcher
and archive), jars/sample-app.jar, windows/java_relay.exe and the Wine
prefix. A relayed launch is `wine launcher.exe` in a shipment whose
jre\\bin\\java.exe is the relay, its relay server started and ready
beforehand: what a user waits for from the double-click. The host runs are
`java` with the launcher's own runtime arguments in the same folder, on the
archive with the key block written to its standard input, and on the plain
jar. Each run is timed to the application's first line on standard output
and to its exit. The three take turns in a fresh order each round, after two
unmeasured runs of each. The Wine server and its system processes are started
first and stay up (until a minute after the last run), so a relayed launch
does not pay their start, as on a running Windows.
"""
import argparse
import os
import pathlib
import random
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))
import built_in  # noqa: E402

RUNTIME_ARGS = list(built_in.RUNTIME_ARGS)
ARCHIVE = built_in.ARCHIVE_NAME
WARM_UP = 2
# What a run may take to print its output, and the server to come up.
RUN_SECONDS = 300
READY_SECONDS = 30


class Stalled(Exception):
    """A process printed nothing more within its time."""


def read_line(stream, deadline):
    """One line from a pipe by the monotonic time deadline, b"" at its end;
    raises Stalled when the line has not come by then."""
    line = b""
    while not line.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([stream], [], [], remaining)[0]:
            raise Stalled
        byte = os.read(stream.fileno(), 1)
        if not byte:
            break
        line += byte
    return line


def key_block(key_file):
    lines = pathlib.Path(key_file).read_bytes().replace(b"\r\n", b"\n").split(b"\n")[:4]
    return b"".join(line + b"\r\n" for line in lines)


def timed(command, cwd, env=None, stdin=None, expected_lines=None):
    """(seconds to the first line of output, seconds to the exit, output) of one run.
    Output is read up to expected_lines lines, not to the pipe's end: Wine's
    desktop process, started during a run, holds the pipe open a while after
    the launcher has ended."""
    errors = tempfile.TemporaryFile()
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=errors)
    if stdin:
        process.stdin.write(stdin)
        process.stdin.close()
    deadline = time.monotonic() + RUN_SECONDS
    try:
        first = read_line(process.stdout, deadline)
        first_line = time.perf_counter() - start
        printed = [first]
        while first and (expected_lines is None or len(printed) < expected_lines):
            line = read_line(process.stdout, deadline)
            if not line:
                break
            printed.append(line)
        status = process.wait(max(1, deadline - time.monotonic()))
    except (Stalled, subprocess.TimeoutExpired):
        process.kill()
        process.wait()
        sys.exit("relay_launch.py: %s did not print its output and end within %d s; stopped it"
                 % (command[0], RUN_SECONDS))
    exited = time.perf_counter() - start
    process.stdout.close()
    errors.seek(0)
    reported = errors.read()[-500:]
    errors.close()
    if status != 0:
        raise RuntimeError("%s failed with exit status %d: %r" % (command[0], status, reported))
    return first_line, exited, b"".join(printed)


def relayed(folder, env, expected_lines):
    server = subprocess.Popen([sys.executable, str(ROOT / "relay" / "relay_server.py"), "--conn-file",
                               str(folder / "jre" / "bin" / "relay.conn"), "--idle", "120"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        try:
            ready = read_line(server.stdout, time.monotonic() + READY_SECONDS)
        except Stalled:
            sys.exit("relay_launch.py: the relay server was not ready within %d s" % READY_SECONDS)
        if ready != b"ready\n":
            sys.exit("relay_launch.py: the relay server did not start")
        result = timed(["wine", "launcher.exe"], folder, env=env, expected_lines=expected_lines)
        server.wait(30)
    finally:
        if server.poll() is None:
            server.kill()
        server.wait()
        server.stdout.close()
    return result


def summary(name, times):
    return "%-40s median %6.3f s   range %6.3f .. %6.3f s" % (name, statistics.median(times), min(times), max(times))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--tree", default=str(ROOT / "build"))
    options = parser.parse_args()
    tree = pathlib.Path(options.tree).resolve()
    relay = tree / "windows" / "java_relay.exe"
    plain_jar = tree / "jars" / "sample-app.jar"
    for needed in (tree / "dist" / "launcher.exe", tree / "dist" / ARCHIVE, relay, plain_jar):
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
        shutil.copy(tree / "dist" / ARCHIVE, folder)
        (folder / "jre" / "bin").mkdir(parents=True)
        shutil.copy(relay, folder / "jre" / "bin" / "java.exe")
        plain_args = RUNTIME_ARGS[:-1] + [str(plain_jar)]
        expected = timed([java] + RUNTIME_ARGS, folder, stdin=block)[2]
        lines = expected.count(b"\n")
        kinds = {
            "launcher through the relay": lambda: relayed(folder, env, lines),
            "host java, packed archive": lambda: timed([java] + RUNTIME_ARGS, folder, stdin=block),
            "host java, plain jar": lambda: timed([java] + plain_args, folder),
        }
        for _ in range(WARM_UP):
            for name, run in kinds.items():
                if run()[2] != expected:
                    sys.exit("relay_launch.py: %s prints other output than the host's java on the archive" % name)
        results = {name: [] for name in kinds}
        shuffle = random.Random(1)
        for _ in range(options.runs):
            order = list(kinds)
            shuffle.shuffle(order)
            for name in order:
                results[name].append(kinds[name]()[:2])

    print("%d rounds, the sample application (key block, key derivation, decryption, %d lines)" % (options.runs,
                                                                                                   lines))
    for what, index in (("to the first line", 0), ("to the exit", 1)):
        print(what + ":")
        for name, times in results.items():
            print("  " + summary(name, [t[index] for t in times]))
        paired = list(zip(*(results[name] for name in kinds)))
        print("  " + summary("packed - plain (the loader)", [a[index] - p[index] for _, a, p in paired]))
        print("  " + summary("relay - packed (Wine, launcher, relay)", [r[index] - a[index] for r, a, _ in paired]))


if __name__ == "__main__":
    main()
