#!/usr/bin/env python3
"""Measures what the runtime guard cannot stop: tools that read a running
application's memory through the operating system, and a core file the
machine is set up to write.

    python3 bench/threat_memory.py [--runs N] [--jars DIR] [--java JAVA]

A small application of two classes is packed with the sample key and started
as the launcher starts it (its runtime options, the key block on standard
input). While it runs, each round:

  live memory   reads every readable mapping of the process through
                /proc/PID/mem, as a debugger would, and looks for the raw
                class files, the password and the cipher key
  jhsdb class   has the JDK's jhsdb (clhsdb, dumpclass) write each class back
                out of the live process and compares it with the original
  jhsdb heap    has jhsdb jmap write the live process's heap, attach guard
                or not, and looks in it for the password and the cipher key
  core          ends the process with SIGABRT under a core size limit the
                machine's owner could set (the script raises its own soft
                limit), looks in the core, and has jhsdb write the classes
                back out of it

Prints found or not found, counts and times, never a secret. Needs the
kernel's core pattern to write "core" files into the working folder for the
last step, and leave to trace one's own processes for the jhsdb steps.
"""
import argparse
import mmap
import os
import pathlib
import resource
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "java"))
import built_in  # noqa: E402
import guard_env  # noqa: E402

KEY_FILE = ROOT / "samples" / "sample.key"
SOURCES = {
    "waiting/Main.java": """package waiting;

public final class Main {
    public static void main(String[] args) throws Exception {
        System.out.println(new Helper().greeting());
        Thread.sleep(120000);
    }
}
""",
    "waiting/Helper.java": """package waiting;

final class Helper {
    String greeting() {
        return "ready";
    }
}
""",
}


def application(work, java):
    src, classes = work / "src", work / "classes"
    for name, text in SOURCES.items():
        (src / name).parent.mkdir(parents=True, exist_ok=True)
        (src / name).write_text(text)
    javac = pathlib.Path(shutil.which(java) or java).resolve().with_name("javac")
    subprocess.run([str(javac), "--release", "8", "-d", str(classes), *map(str, src.rglob("*.java"))], check=True)
    jar = work / "waiting.jar"
    with zipfile.ZipFile(jar, "w") as out:
        out.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: waiting.Main\r\n\r\n")
        for path in sorted(classes.rglob("*.class")):
            out.write(path, str(path.relative_to(classes)))
    return jar


def start(java, archive, block, folder, core=False):
    def limits():
        if core:
            resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
    process = subprocess.Popen([java, *built_in.RUNTIME_OPTIONS, "-jar", str(archive)], cwd=folder,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               preexec_fn=limits)
    process.stdin.write(block)
    process.stdin.close()
    if not select.select([process.stdout], [], [], 60)[0] or process.stdout.readline() != b"ready\n":
        process.kill()
        sys.exit("threat_memory.py: the packed application did not start")
    return process


def live_memory(pid):
    """The bytes of every mapping of the process that can be read."""
    chunks = []
    with open("/proc/%d/maps" % pid) as maps, open("/proc/%d/mem" % pid, "rb", buffering=0) as mem:
        for line in maps:
            fields = line.split()
            if not fields[1].startswith("r") or (len(fields) > 5 and fields[5] in ("[vvar]", "[vsyscall]")):
                continue
            low, high = (int(x, 16) for x in fields[0].split("-"))
            try:
                chunks.append(os.pread(mem.fileno(), high - low, low))
            except OSError:
                continue
    return b"".join(chunks)


def jhsdb(java, arguments, script=None):
    """(result, seconds) of one run of the JDK's jhsdb beside java."""
    tool = pathlib.Path(shutil.which(java) or java).resolve().with_name("jhsdb")
    started = time.perf_counter()
    done = subprocess.run([str(tool), *arguments], input=script, capture_output=True, timeout=300)
    return done, time.perf_counter() - started


def dump_classes(java, target, names, out):
    """jhsdb clhsdb's dumpclass for each class name into out; gives (seconds, files)."""
    script = "".join("dumpclass %s %s\n" % (name, out) for name in names) + "quit\n"
    _, seconds = jhsdb(java, ["clhsdb", *target], script.encode())
    return seconds, {p.relative_to(out).as_posix(): p.read_bytes() for p in out.rglob("*.class")}


def found(data, forms):
    return {name: form in data for name, form in forms.items()}


def describe(results):
    return ", ".join("%s %s" % (name, "found" if hit else "not found") for name, hit in results.items())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--jars", type=pathlib.Path, help="packer.jar (default: built afresh)")
    parser.add_argument("--java", default=os.environ.get("JAVA", "java"))
    options = parser.parse_args()
    cores = pathlib.Path("/proc/sys/kernel/core_pattern").read_text().strip() == "core"
    with tempfile.TemporaryDirectory(prefix="vrel-threat-") as tmp:
        work = pathlib.Path(tmp)
        jars = options.jars.resolve() if options.jars else work / "jars"
        if not options.jars:
            subprocess.run(["sh", str(ROOT / "java" / "build-jars.sh"), str(jars)], check=True)
        jar = application(work, options.java)
        archive = work / "waiting.vrel"
        subprocess.run([options.java, "-jar", str(jars / "packer.jar"), "--jar", str(jar), "--key-file",
                        str(KEY_FILE), "--out", str(archive)], check=True)
        fields = guard_env.common.key_fields(KEY_FILE)
        block = guard_env.common.key_block(fields)
        secrets = guard_env.secret_forms(fields, archive)
        wanted = {k: v for k, v in secrets.items() if k.startswith("password") or k == "cipher key"}
        with zipfile.ZipFile(jar) as app:
            originals = {n: app.read(n) for n in app.namelist() if n.endswith(".class")}
        names = [n[:-len(".class")].replace("/", ".") for n in originals]
        times = {"live memory": [], "jhsdb class, live": [], "jhsdb heap, live": [], "jhsdb class, core": []}
        for run in range(options.runs):
            folder = work / ("run-%d" % run)
            folder.mkdir()
            process = start(options.java, archive, block, folder, core=cores)
            try:
                started = time.perf_counter()
                memory = live_memory(process.pid)
                times["live memory"].append(time.perf_counter() - started)
                raw = sum(form in memory for form in originals.values())
                print("live memory (%d MiB readable): raw class files %d of %d; %s"
                      % (len(memory) >> 20, raw, len(originals), describe(found(memory, wanted))))
                del memory
                seconds, written = dump_classes(options.java, ["--pid", str(process.pid)], names, folder / "live")
                times["jhsdb class, live"].append(seconds)
                same = sum(written.get(name) == data for name, data in originals.items())
                print("jhsdb clhsdb dumpclass, live process: %d of %d classes written back byte for byte"
                      % (same, len(originals)))
                heap = folder / "live.hprof"
                done, seconds = jhsdb(options.java, ["jmap", "--binaryheap", "--dumpfile", str(heap),
                                                     "--pid", str(process.pid)])
                times["jhsdb heap, live"].append(seconds)
                if heap.exists():
                    print("jhsdb jmap, live process: a heap of %d MiB; %s"
                          % (heap.stat().st_size >> 20, describe(found(heap.read_bytes(), wanted))))
                    heap.unlink()
                else:
                    print("jhsdb jmap, live process: no heap written (%s)" % done.stderr.decode()[-200:].strip())
                if cores:
                    process.send_signal(signal.SIGABRT)
                    process.wait(120)
                    core = folder / "core"
                    if core.exists():
                        with open(core, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as data:
                            raw = sum(data.find(form) >= 0 for form in originals.values())
                            hits = {name: data.find(form) >= 0 for name, form in wanted.items()}
                        print("core (%d MiB on disk): raw class files %d of %d; %s"
                              % (os.stat(core).st_blocks * 512 >> 20, raw, len(originals), describe(hits)))
                        java_exe = str(pathlib.Path(shutil.which(options.java) or options.java).resolve())
                        seconds, written = dump_classes(options.java, ["--exe", java_exe, "--core", str(core)], names,
                                                        folder / "from-core")
                        times["jhsdb class, core"].append(seconds)
                        same = sum(written.get(name) == data for name, data in originals.items())
                        print("jhsdb clhsdb dumpclass, core: %d of %d classes written back byte for byte"
                              % (same, len(originals)))
                        core.unlink()
            finally:
                if process.poll() is None:
                    process.kill()
                process.wait()
                process.stdout.close()
        if not cores:
            print("cores: skipped, the kernel's core pattern does not write a core file into the working folder")
        for name, values in times.items():
            if values:
                print("%-20s %.2f s median, %.2f .. %.2f s over %d runs" % (name, statistics.median(values),
                                                                          min(values), max(values), len(values)))


if __name__ == "__main__":
    main()
