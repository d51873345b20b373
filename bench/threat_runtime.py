#!/usr/bin/env python3
"""Measures a door the launcher cannot close: the shipment's own runtime.
Whoever can write jre\\ can link one with options of their own (jlink
--add-options stores them in the image, and the runtime reads them first at
every start); the launcher starts it with the key block on its standard
input all the same. Here the runtime is this machine's JDK linked with
-agentlib:jdwp, started as the launcher starts jre\\bin\\java (its options,
-jar, the archive, the key block), and the JDK's jdb runs the attack that a
debugger named in an option variable ran before the launcher left such
variables out (tests/wine/test_debugger.py): it prints the password.

    python3 bench/threat_runtime.py [--runs N] [--tree DIR]

Uses the sample's archive in DIR/dist (default build/, which ./build.sh
makes). Prints how many runs printed the password and how long the attack
took, never the password.
"""
import argparse
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "wine"))
import test_debugger as debugger  # noqa: E402
from wine_env import built_in, key_block  # noqa: E402

MODULES = "java.base,java.management,jdk.management,jdk.jdwp.agent"


def link(folder, port):
    """This JDK's modules the sample needs and the debugger's, the debugger named in the image's own options."""
    jlink = pathlib.Path(shutil.which("java")).resolve().parent / "jlink"
    image = folder / "jre"
    subprocess.run([str(jlink), "--add-modules", MODULES, "--no-header-files", "--no-man-pages",
                    "--add-options=" + debugger.DEBUGGER % port, "--output", str(image)], check=True, timeout=300)
    return image


def one_run(java, archive, port, password):
    """(whether jdb printed the password, seconds from the runtime's start to the attack's end)."""
    started = time.monotonic()
    runtime = subprocess.Popen([str(java), *built_in.RUNTIME_OPTIONS, "-jar", str(archive)], cwd=archive.parent,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        runtime.stdin.write(key_block())
        runtime.stdin.close()
        output = debugger.Output(runtime.stdout)
        if not output.wait_for(rb"Listening for transport dt_socket at address: %d" % port, debugger.STEP_SECONDS):
            return False, time.monotonic() - started
        _, printed = debugger.attack(port)
        return password in printed, time.monotonic() - started
    finally:
        if runtime.poll() is None:
            runtime.kill()
        runtime.wait(30)
        runtime.stdout.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--tree", type=pathlib.Path, default=ROOT / "build")
    options = parser.parse_args()
    archive = options.tree / "dist" / built_in.ARCHIVE_NAME
    if not archive.is_file():
        sys.exit("%s is missing: ./build.sh makes it" % archive)
    password = key_block().split(b"\r\n")[3]
    with tempfile.TemporaryDirectory(prefix="vrel-threat-runtime-") as name:
        folder = pathlib.Path(name)
        port = debugger.free_port()
        image = link(folder, port)
        results = [one_run(image / "bin" / "java", archive, port, password) for _ in range(options.runs)]
    printed = [seconds for leaked, seconds in results if leaked]
    print("a runtime linked with --add-options=-agentlib:jdwp: jdb printed the password in %d of %d runs"
          % (len(printed), len(results)))
    if printed:
        print("seconds from the runtime's start to the password: median %.1f [%.1f-%.1f]"
              % (statistics.median(printed), min(printed), max(printed)))


if __name__ == "__main__":
    main()
