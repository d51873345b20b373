#!/usr/bin/env python3
"""Times what the loader adds to an application's start, against the floor
the Java runtime's own cryptography sets.

    python3 bench/loader_startup.py [--runs N] [--jars DIR] [--against DIR] [--against-iterations N]
                                    [--java JAVA] [--iterations N] [--key-file FILE] [--breakdown]

For the sample application and for a real jar of this machine (Debian's
Maven artifact library, whose Main-Class compares two versions; installed with
apt-get if missing), every round runs, one after the other and in a fresh
order each round, with the launcher's runtime options:

  plain    java -jar APP.jar
  packed   java -jar APP.vrel, the key block on standard input
  empty    a class whose main returns at once
  cipher   a class that makes one AES/CBC cipher and one HMAC-SHA256 and uses each once

The loader's added time is packed - plain and the cipher floor is
cipher - empty, both paired within a round; the figure of merit is their
ratio. Medians are given with the range [min-max] over the rounds.
The applications are packed with a key file that the packer's
--new-key-file writes, as the vendor's flow makes one (whose password the
packer derives with one iteration), unless --key-file names another (the
sample's, samples/sample.key, keeps the default of 10,000).
--iterations packs with that key-derivation count instead of the packer's default.
--against DIR also packs each application with the packer.jar (and so the
loader) in DIR and runs that archive in the same rounds: the two loaders'
difference, paired within a round. --against-iterations N packs that second
archive with N iterations (with DIR's packer if given, else this one's): what
the count costs at every start, paired within a round.

--breakdown also runs each archive once with -Xlog:class+load and prints, for
each of the loader's classes, when the runtime first loaded it and how many
classes it loaded until the next milestone: where the loader's start goes.
The loader refuses -Xlog:class+load, so these archives are packed with
build-jars.sh --admit's benchmark build, whose guard admits that one -Xlog
option as well and judges the runtime as the real one does otherwise.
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

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))
import built_in  # noqa: E402

JVM_OPTIONS = list(built_in.RUNTIME_OPTIONS)
MAVEN_PACKAGE = "libmaven3-core-java"
MAVEN_JARS = ["/usr/share/java/maven3-artifact.jar", "/usr/share/java/maven-artifact.jar"]
MAVEN_ARGS = ["1.0", "1.0.1-SNAPSHOT"]

PROBES = {
    "Empty": """
public final class Empty {
    public static void main(String[] args) {
    }
}
""",
    "CipherOnly": """
import javax.crypto.Cipher;
import javax.crypto.Mac;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;

public final class CipherOnly {
    public static void main(String[] args) throws Exception {
        byte[] bytes = new byte[16];
        Cipher cipher = Cipher.getInstance("AES/CBC/PKCS5Padding");
        cipher.init(Cipher.ENCRYPT_MODE, new SecretKeySpec(bytes, "AES"), new IvParameterSpec(bytes));
        cipher.doFinal(bytes);
        Mac mac = Mac.getInstance("HmacSHA256");
        mac.init(new SecretKeySpec(bytes, "HmacSHA256"));
        mac.doFinal(bytes);
    }
}
""",
}


def clean_env():
    return {k: v for k, v in os.environ.items() if k not in built_in.OPTION_VARIABLES}


def maven_jar():
    for path in MAVEN_JARS:
        if os.path.isfile(path):
            return pathlib.Path(path)
    print(f"installing {MAVEN_PACKAGE} for its {MAVEN_JARS[0]}", file=sys.stderr)
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "install", "-y", "-q", MAVEN_PACKAGE], check=True, env=env,
                   stdout=subprocess.DEVNULL)
    for path in MAVEN_JARS:
        if os.path.isfile(path):
            return pathlib.Path(path)
    sys.exit(f"{MAVEN_PACKAGE} is installed but none of {', '.join(MAVEN_JARS)} exists")


def key_block(key_file):
    """The key file's four lines as the launcher hands them over; kept in memory only."""
    lines = key_file.read_bytes().split(b"\n")
    return b"".join(line.rstrip(b"\r") + b"\r\n" for line in lines[:4])


def build_probes(java, work):
    javac = shutil.which("javac", path=str(pathlib.Path(shutil.which(java)).resolve().parent)) or "javac"
    source = work / "probes"
    source.mkdir()
    for name, text in PROBES.items():
        (source / f"{name}.java").write_text(text)
    subprocess.run([javac, "--release", "8", "-d", str(source)] + [str(source / f"{n}.java") for n in PROBES],
                   check=True)
    return source


def pack(java, jars, app, out, iterations, key_file):
    extra = ["--iterations", str(iterations)] if iterations else []
    subprocess.run([java, "-jar", str(jars / "packer.jar"), "--jar", str(app), "--key-file", str(key_file),
                    "--out", str(out), *extra], check=True, env=clean_env())


def run(command, stdin=b""):
    start = time.perf_counter()
    result = subprocess.run(command, input=stdin, capture_output=True, env=clean_env())
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed with {result.returncode}: {result.stderr.decode(errors='replace')}")
    return elapsed, result.stdout


def spread(values):
    return f"{statistics.median(values):.3f} [{min(values):.3f}-{max(values):.3f}]"


def measure(java, apps, probes, block, runs, against):
    variants = {}
    for name, (jar, archive, args) in apps.items():
        variants[(name, "plain")] = ([java, *JVM_OPTIONS, "-jar", str(jar), *args], b"")
        variants[(name, "packed")] = ([java, *JVM_OPTIONS, "-jar", str(archive), *args], block)
        if name in against:
            variants[(name, "against")] = ([java, *JVM_OPTIONS, "-jar", str(against[name]), *args], block)
    variants[("", "empty")] = ([java, *JVM_OPTIONS, "-cp", str(probes), "Empty"], b"")
    variants[("", "cipher")] = ([java, *JVM_OPTIONS, "-cp", str(probes), "CipherOnly"], b"")
    for name in apps:
        plain, packed = (run(*variants[(name, kind)])[1] for kind in ("plain", "packed"))
        if plain != packed:
            sys.exit(f"{name}: the archive's output differs from the plain jar's")
    times = {key: [] for key in variants}
    order = list(variants)
    for _ in range(runs):
        random.shuffle(order)
        for key in order:
            times[key].append(run(*variants[key])[0])
    return times


def report(times, apps, runs):
    empty, cipher = times[("", "empty")], times[("", "cipher")]
    floor = [c - e for c, e in zip(cipher, empty)]
    print(f"{runs} interleaved rounds, wall seconds, median [min-max]")
    print(f"  empty program          {spread(empty)}")
    print(f"  cipher-only program    {spread(cipher)}")
    print(f"  cipher floor           {spread(floor)}")
    for name in apps:
        plain, packed = times[(name, "plain")], times[(name, "packed")]
        added = [p - q for p, q in zip(packed, plain)]
        ratios = [a / f for a, f in zip(added, floor) if f > 0]
        print(f"{name}")
        print(f"  plain jar              {spread(plain)}")
        print(f"  packed archive         {spread(packed)}")
        print(f"  loader's added time    {spread(added)}")
        print(f"  added / floor          {statistics.median(added) / statistics.median(floor):.2f}x"
              f" (per round: {spread(ratios)})")
        if (name, "against") in times:
            other = times[(name, "against")]
            print(f"  --against's archive    {spread(other)}")
            print(f"  this minus --against   {spread([p - o for p, o in zip(packed, other)])}")


# Where the runtime's own work shows in the class-load log: the management beans
# the guard reads, and its providers' set-up (the lookup of the cipher and digest
# the loader hands its work to once they are ready).
RUNTIME_MARKS = ("java.lang.management.ManagementFactory", "sun.management.RuntimeImpl", "java.security.Security",
                 "sun.security.provider.Sun", "com.sun.crypto.provider.SunJCE", "javax.crypto.Cipher",
                 "javax.crypto.JceSecurity")


LOG_OPTION = "-Xlog:class+load:file=breakdown.classes:uptimenanos,tid"


def logging_jars(work):
    """packer.jar of a loader whose guard also admits LOG_OPTION: build-jars.sh's benchmark build."""
    jars = work / "logging-jars"
    subprocess.run(["sh", str(ROOT / "java" / "build-jars.sh"), "--admit", LOG_OPTION, str(jars)], check=True)
    return jars


def breakdown(java, apps, block, work, iterations, key_file):
    """Milestones are the loader's classes, the runtime's crypto and management classes and the
    application's first class, each with the thread that loaded it and the classes loaded since
    the milestone before."""
    jars = logging_jars(work)
    for name, (jar, _, args) in apps.items():
        archive = work / "logging.vrel"
        pack(java, jars, jar, archive, iterations, key_file)
        log = work / "breakdown.classes"
        subprocess.run([java, *JVM_OPTIONS, LOG_OPTION, "-jar", str(archive), *args], input=block,
                       capture_output=True, env=clean_env(), check=True, cwd=work)
        entries = []
        for line in log.read_text().splitlines():
            stamp, thread, rest = line.split("]", 2)[0], line.split("]", 2)[1], line.split("]", 2)[2]
            entries.append((int(stamp.strip("[ns")) / 1e6, thread.strip("["), rest.split()[0], "source: file:" in rest))
        boot = next(i for i, e in enumerate(entries) if e[2] == "vrelrt.loader.Boot")
        first_app = next(i for i, e in enumerate(entries) if e[3] and not e[2].startswith("vrelrt."))
        threads = {entries[boot][1]: "main"}
        marks = [i for i, (_, _, cls, own) in enumerate(entries)
                 if (own and cls.startswith("vrelrt.")) or cls in RUNTIME_MARKS or i == first_app]
        print(f"{name}: {len(entries)} classes; the loader starts at {entries[boot][0]:.1f} ms, the application's"
              f" first class at {entries[first_app][0]:.1f} ms (+{entries[first_app][0] - entries[boot][0]:.1f}),"
              f" the last class at {entries[-1][0]:.1f} ms")
        previous = 0
        for i in marks:
            when, thread, cls, _ = entries[i]
            label = threads.setdefault(thread, f"thread {len(threads)}")
            print(f"  {when - entries[boot][0]:+7.1f} ms  {label:8}  {i - previous:4d} classes before  {cls}")
            previous = i


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=15, help="interleaved rounds (default 15)")
    parser.add_argument("--jars", type=pathlib.Path, help="packer.jar and sample-app.jar (default: built afresh)")
    parser.add_argument("--against", type=pathlib.Path, help="packer.jar of another loader to run in the same rounds")
    parser.add_argument("--java", default=os.environ.get("JAVA", "java"))
    parser.add_argument("--iterations", type=int, help="key derivation count to pack with")
    parser.add_argument("--against-iterations", type=int, help="key derivation count of the archive run against")
    parser.add_argument("--key-file", type=pathlib.Path, help="the key file to pack with (default: a new one)")
    parser.add_argument("--breakdown", action="store_true", help="also show where the loader's start goes")
    options = parser.parse_args()
    maven = maven_jar()
    with tempfile.TemporaryDirectory(prefix="vrel-bench-") as tmp:
        work = pathlib.Path(tmp)
        jars = options.jars.resolve() if options.jars else work / "jars"
        if not options.jars:
            subprocess.run(["sh", str(ROOT / "java" / "build-jars.sh"), str(jars)], check=True)
        probes = build_probes(options.java, work)
        key_file = options.key_file
        if key_file is None:
            key_file = work / "vendor.key"
            subprocess.run([options.java, "-jar", str(jars / "packer.jar"), "--new-key-file", str(key_file)],
                           check=True, capture_output=True, env=clean_env())
        apps = {"sample": (jars / "sample-app.jar", work / "sample.vrel", []),
                f"maven artifact ({maven.resolve().name})": (maven, work / "maven.vrel", MAVEN_ARGS)}
        against = {}
        for name, (jar, archive, _) in apps.items():
            pack(options.java, jars, jar, archive, options.iterations, key_file)
            if options.against or options.against_iterations:
                against[name] = archive.with_name("against-" + archive.name)
                pack(options.java, options.against.resolve() if options.against else jars, jar, against[name],
                     options.against_iterations or options.iterations, key_file)
        block = key_block(key_file)
        times = measure(options.java, apps, probes, block, options.runs, against)
        report(times, apps, options.runs)
        if options.breakdown:
            breakdown(options.java, apps, block, work, options.iterations, key_file)


if __name__ == "__main__":
    main()
