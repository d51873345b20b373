"""What the Java suites share: the command line they all take (--jars and
--java), packing an application, running an archive as the launcher runs it
(its runtime options, the key block on standard input), a runtime linked as
the vendor's flow links one, and the way the loader and the packer say no.
"""
import argparse
import functools
import os
import re
import shutil
import subprocess
import sys
import time
import unittest
import zipfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tools"))
import built_in  # noqa: E402

COMMITTED_KEY = REPO / "samples" / "sample.key"
LAUNCHER_JVM_OPTIONS = list(built_in.RUNTIME_OPTIONS)
OPTION_VARIABLES = built_in.OPTION_VARIABLES
LOADER_PREFIX = "vrelrt/loader/"
HEADER = "VREL-INF/header"

# Exit codes the loader documents for its own refusals.
MALFORMED_KEY_BLOCK, CIPHER_UNAVAILABLE, WRONG_PASSWORD, ARCHIVE_DAMAGED, RUNTIME_FAILED, WATCHED = 3, 4, 5, 6, 7, 8

# Filled by run_suite from the command line: jars (a folder holding packer.jar
# and sample-app.jar), java, and each suite's own options (pack_jar, the
# shipment packer vrel-pack.jar, for those that take --pack-jar).
CONFIG = {}


def jdk_tool(name):
    """A tool of the JDK that --java belongs to (javac, jar)."""
    java = Path(shutil.which(CONFIG["java"]) or CONFIG["java"]).resolve()
    return str(java.with_name(name))


def release_of(java):
    """The feature release of a java (17 for 17.0.21, 8 for 1.8.0_402), from its -version line."""
    shown = subprocess.run([java, "-version"], capture_output=True, timeout=60)
    found = re.search(rb'version "(?:1\.)?(\d+)', shown.stderr + shown.stdout)
    if not found:
        raise RuntimeError("%s does not report its release" % java)
    return int(found.group(1))


@functools.lru_cache(maxsize=None)
def runtime_release():
    """The feature release of the suite's runtime (--java)."""
    return release_of(jdk_tool("java"))


def installed_runtimes():
    """{release: java} for the suite's runtime and every JDK of another
    release installed beside it (one each), newest last."""
    own = Path(jdk_tool("java")).resolve()
    runtimes = {release_of(str(own)): str(own)}
    for java in sorted(Path("/usr/lib/jvm").glob("*/bin/java")):
        if java.resolve() != own and java.with_name("jlink").exists():
            runtimes.setdefault(release_of(str(java)), str(java.resolve()))
    return dict(sorted(runtimes.items()))


class Since:
    """What a row expects where runtimes differ by release: before on the
    releases before release, after from it on."""

    def __init__(self, release, before, after):
        self.release, self.before, self.after = release, before, after

    def at(self, release):
        return self.after if release >= self.release else self.before


def on_this_release(value):
    """A row's value on the suite's runtime: a Since resolved, anything else as it is."""
    return value.at(runtime_release()) if isinstance(value, Since) else value


def compile_classes(sources, out, classpath=None, release=None):
    """Compiles {relative path: Java source} into the folder out."""
    src = Path(out).with_name(Path(out).name + "-src")
    paths = []
    for name, text in sources.items():
        path = src / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        paths.append(str(path))
    command = [jdk_tool("javac"), "-nowarn", "-d", str(out)]
    if classpath:
        command += ["-cp", str(classpath)]
    if release:
        command += ["--release", str(release)]
    subprocess.run(command + paths, check=True, capture_output=True)
    return Path(out)


def clean_env(**extra):
    """Without the runtime's option variables, which would add lines to stderr."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("SAMPLE_") and k not in OPTION_VARIABLES}
    env.update(extra)
    return env


def key_fields(path):
    """The four fields of a key file (LF or CR LF endings)."""
    lines = Path(path).read_bytes().split(b"\n")
    assert len(lines) == 5 and lines[4] == b"", f"{path} is not four lines"
    return [line[:-1] if line.endswith(b"\r") else line for line in lines[:4]]


def key_block(fields):
    return b"".join(field + b"\r\n" for field in fields)


def write_key_file(path, fields, ending=b"\n"):
    Path(path).write_bytes(b"".join(field + ending for field in fields))


def pack(app_jar, key_file, out, *extra):
    return subprocess.run(
        [CONFIG["java"], "-jar", str(CONFIG["jars"] / "packer.jar"), "--jar", str(app_jar),
         "--key-file", str(key_file), "--out", str(out), *extra],
        capture_output=True, env=clean_env())


def packed_sample(folder):
    """The sample packed reproducibly into folder: the archive suites start from."""
    archive = Path(folder) / "sample.vrel"
    result = pack(CONFIG["jars"] / "sample-app.jar", COMMITTED_KEY, archive, "--seed", "0a0b")
    if result.returncode != 0:
        raise RuntimeError("packing the sample failed: " + result.stderr.decode(errors="replace"))
    return archive


def new_key_file(path):
    """packer.jar --new-key-file PATH."""
    return subprocess.run([CONFIG["java"], "-jar", str(CONFIG["jars"] / "packer.jar"), "--new-key-file", str(path)],
                          capture_output=True, env=clean_env())


def ship(*args):
    """vrel-pack.jar with ARGS: a shipment folder, or its refusal."""
    return subprocess.run([CONFIG["java"], "-jar", str(CONFIG["pack_jar"]), *[str(a) for a in args]],
                          capture_output=True, env=clean_env())


def run_jar(jar, stdin=b"", args=(), env=None, cwd=None, jvm=(), timeout=None):
    return subprocess.run(
        [CONFIG["java"], *LAUNCHER_JVM_OPTIONS, *jvm, "-jar", str(jar), *args],
        input=stdin, capture_output=True, env=clean_env(**(env or {})), cwd=cwd, timeout=timeout)


# The runtime's own warnings on standard error, where by default they go to standard output: on a busy
# machine it may warn of its performance data file, and the packer's output is read as options.
WARNINGS_ON_STDERR = ["-Xlog:disable", "-Xlog:all=warning:stderr"]


def runtime_options():
    """What packer.jar --runtime-options prints: the options a vendor's runtime carries as its own."""
    printed = subprocess.run([CONFIG["java"], *WARNINGS_ON_STDERR, "-jar", str(CONFIG["jars"] / "packer.jar"),
                              "--runtime-options"],
                             capture_output=True, check=True, timeout=120)
    return printed.stdout.decode().splitlines()


def vendor_runtime(jars, home):
    """A runtime as the vendor's flow makes one, in home: the modules jdeps finds in the application's jars and
    those the loader reads the runtime through, linked from the suite's JDK with the packer's runtime options as
    its own (and so with no class-data archive). Its java."""
    jdeps = subprocess.run([jdk_tool("jdeps"), "--print-module-deps", "--ignore-missing-deps",
                            "--multi-release", str(runtime_release())] + [str(jar) for jar in jars],
                           capture_output=True, timeout=300, check=True)
    # Its last line: jdeps prints warnings of split packages before it.
    modules = jdeps.stdout.decode().strip().splitlines()[-1] + ",java.management,jdk.management"
    subprocess.run([jdk_tool("jlink"), "--add-modules", modules, "--add-options", " ".join(runtime_options()),
                    "--no-header-files", "--no-man-pages", "--output", str(home)],
                   capture_output=True, timeout=300, check=True)
    return str(Path(home) / "bin" / "java")


def wait_until_staged(packer, staged, size=20 << 20, seconds=120):
    """Waits, for at most seconds, until the packer's staged file has grown past size or the packer has ended."""
    deadline = time.monotonic() + seconds
    while packer.poll() is None and time.monotonic() < deadline:
        if staged.exists() and staged.stat().st_size > size:
            return
        time.sleep(0.05)


def rewrite_zip(source, target, change):
    """Copies a zip entry by entry; change(name, data) returns new data, or None to drop it."""
    with zipfile.ZipFile(source) as old, zipfile.ZipFile(target, "w", zipfile.ZIP_STORED) as new:
        for info in old.infolist():
            data = change(info.filename, old.read(info))
            if data is not None:
                new.writestr(info, data)


def flip(data, position):
    data = bytearray(data)
    data[position] ^= 0x01
    return bytes(data)


class ToolTestCase(unittest.TestCase):
    def assert_one_line_refusal(self, result, exit_code, fragment, secrets=()):
        """The loader's or packer's way of saying no: one line, its own code, no trace, no secret."""
        output = result.stdout + result.stderr
        self.assertEqual(result.returncode, exit_code, output)
        lines = result.stderr.decode(errors="replace").splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertIn(fragment, lines[0])
        self.assertNotIn(b"Exception", output)
        self.assertNotIn(b"at java.", output)
        for secret in secrets:
            if secret:
                self.assertNotIn(secret, output)


def run_suite(doc, *options):
    """The command line every Java suite takes, --jars and --java, plus the
    suite's own options ((name, help) pairs, None when not given), into
    CONFIG; then the suite's tests."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--jars", required=True, type=Path, help="directory with packer.jar and sample-app.jar")
    parser.add_argument("--java", default=os.environ.get("JAVA", "java"), help="java executable to run")
    for name, help_text in options:
        parser.add_argument(name, help=help_text)
    parsed, rest = parser.parse_known_args()
    CONFIG.update(vars(parsed), jars=parsed.jars.resolve())
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
