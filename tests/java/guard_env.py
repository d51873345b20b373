"""What the runtime guard's suites share: an archive packed with a key of
their own, every form its secrets can take in memory or in a file, the class
files of the jar it was packed from, a scan of folders for any of them, the
runtime started as the launcher starts it from a folder of the case's own,
many such runs at once, and a runtime linked for a suite, its java.security
listing the providers the suite puts there.
"""
import concurrent.futures
import hashlib
import hmac
import os
import random
import re
import struct
import subprocess
import tempfile
import threading
import zipfile
from pathlib import Path

import java_env as common

# A password found nowhere else, beyond ASCII, so that both of its encodings
# are searched for.
CANARY_FIELDS = [b"AES/CBC/PKCS5Padding", b"256", b"128", "Guard-canary-\u00e4-71c4-0b9e-5fd2".encode()]
# Lines the runtime itself prints around the loader's refusal: what it picked
# up from a variable, and its warnings.
RUNTIME_NOTES = ("Picked up ", "NOTE: Picked up ", "OpenJDK 64-Bit Server VM warning: ", "WARNING: ")
HARNESS = Path(__file__).resolve().parent / "harness" / "LoaderHarness.java"
OPTION_JUDGE = Path(__file__).resolve().parent / "harness" / "OptionJudge.java"
DUMP_AGENT = Path(__file__).resolve().parent / "dump_agent" / "DumpAgent.java"
WORKERS = max(2, min(8, len(os.sched_getaffinity(0))))


def jdk_tool(name, java=None):
    """A tool of the JDK the suite runs on (javac, jar, jlink), beside its java."""
    java = java or common.CONFIG["java"]
    found = subprocess.run(["sh", "-c", 'command -v "$0"', java], capture_output=True, text=True).stdout.strip()
    return str(Path(found or java).resolve().with_name(name))


def link_runtime(home, modules, module_path=None):
    """This machine's JDK linked by jlink into home with the modules, which
    may include those of a module path of the suite's own."""
    module_options = ["--module-path", str(module_path)] if module_path else []
    subprocess.run([jdk_tool("jlink"), *module_options, "--add-modules", modules, "--output", str(home)],
                   check=True, capture_output=True, timeout=300)


def security_file(home):
    return Path(home) / "conf" / "security" / "java.security"


def provider_list(home):
    """(the providers a runtime's java.security lists, in order; its other lines)."""
    text = security_file(home).read_text()
    listed = [m.group(1).strip() for m in re.finditer(r"^security\.provider\.\d+=(.*)$", text, re.M)]
    return listed, [line for line in text.splitlines() if not line.startswith("security.provider.")]


def write_provider_list(home, providers, others):
    """The runtime's java.security: its other lines, then the providers numbered in order."""
    numbered = ["security.provider.%d=%s" % (i + 1, provider) for i, provider in enumerate(providers)]
    security_file(home).write_text("\n".join(others + numbered) + "\n")


class OptionJudge:
    """The loader's own table asked about options directly, in one runtime:
    {option: its refusal, or None}. Reaches the options no runtime here
    accepts (those of releases not installed)."""

    def __init__(self, folder):
        self.jar = build_jar(Path(folder), OPTION_JUDGE, ["Main-Class: OptionJudge"])

    def __call__(self, options):
        return {option: verdict or None for option, verdict in zip(options, self._ask([], options))}

    def admitting(self, options):
        """{option: the names of the table's rows and kinds that admit it}."""
        return {option: [name for name in line.split("\t") if name]
                for option, line in zip(options, self._ask(["admitting"], options))}

    def rows(self):
        """The names of the table's rows and kinds that admit, as admitting() gives them."""
        return self._ask(["rows"], [])

    def watched(self):
        """The flags the loader reads in effect, which no start option may set."""
        return self._ask(["watched"], [])

    def _ask(self, mode, options):
        classpath = os.pathsep.join([str(common.CONFIG["jars"] / "packer.jar"), str(self.jar)])
        result = subprocess.run([common.CONFIG["java"], "-cp", classpath, "OptionJudge", *mode],
                                input="".join(option + "\n" for option in options).encode(), capture_output=True,
                                timeout=120, check=True)
        lines = result.stdout.decode().splitlines()
        assert not options or len(lines) == len(options), result.stderr
        return lines


def expand(key, label, length):
    """HKDF-Expand (RFC 5869) with SHA-256, as the loader spreads its keys."""
    out, block, counter = b"", b"", 1
    while len(out) < length:
        block = hmac.new(key, block + label + bytes([counter]), hashlib.sha256).digest()
        out += block
        counter += 1
    return out[:length]


def secret_forms(fields, archive):
    """Every form of the archive's secrets worth looking for: the password in
    UTF-8 and in UTF-16 both ways (a dump writes char arrays big-endian), the
    master key and the keys derived from it."""
    with zipfile.ZipFile(archive) as packed:
        header = packed.read(common.HEADER)
    iterations, salt = struct.unpack(">i", header[5:9])[0], header[9:25]
    password = fields[3]
    master = hashlib.pbkdf2_hmac("sha256", password, salt, iterations, 32)
    return {
        "password, UTF-8": password,
        "password, UTF-16BE": password.decode().encode("utf-16-be"),
        "password, UTF-16LE": password.decode().encode("utf-16-le"),
        "master key": master,
        "cipher key": expand(master, b"vrel cipher key", int(fields[1]) // 8),
        "MAC key": expand(master, b"vrel mac key", 32),
        "IV key": expand(master, b"vrel iv key", 32),
    }


def class_forms(jar):
    """Each class file of the jar, whole and as a slice from its start and
    one from its end: binary structure, never a string a heap would hold."""
    forms = {}
    with zipfile.ZipFile(jar) as app:
        for name in app.namelist():
            if name.endswith(".class"):
                data = app.read(name)
                forms[name] = data
                forms[name + ", first 64 bytes"] = data[:64]
                forms[name + ", last 64 bytes"] = data[-64:]
    return forms


def scan(folders, forms):
    """(file, form) for every form found in any file under the folders."""
    found = []
    for folder in folders:
        for path in sorted(Path(folder).rglob("*")):
            if path.is_file() and not path.is_symlink():
                data = path.read_bytes()
                found += [(str(path), name) for name, form in forms.items() if form in data]
    return found


def build_jar(tmp, source, manifest_lines, release=8):
    """Compiles one Java source for Java 8, or the release given, into a jar of its own with the manifest."""
    classes = tmp / (source.stem + "-classes")
    classes.mkdir(parents=True)
    subprocess.run([jdk_tool("javac"), "--release", str(release), "-nowarn", "-d", str(classes), str(source)],
                   check=True, capture_output=True, timeout=300)
    manifest = tmp / (source.stem + ".mf")
    manifest.write_text("".join(line + "\n" for line in manifest_lines))
    jar = tmp / (source.stem + ".jar")
    subprocess.run([jdk_tool("jar"), "--create", "--file", str(jar), "--manifest", str(manifest),
                    "-C", str(classes), "."], check=True, capture_output=True, timeout=300)
    return jar


def padded(key):
    """A key as HMAC keeps it: XOR its inner and outer pads (a dump writes the int arrays big-endian)."""
    return {"inner pad": bytes(b ^ 0x36 for b in key), "outer pad": bytes(b ^ 0x5C for b in key)}


# An application whose classes and resource are read only once the loader has
# handed its work to the runtime's own cipher, which it does when its lookup
# thread has finished: those entries pass through the runtime's primitives,
# the others through the loader's own.
LATE_READER = {
    "LateReader.java": """public final class LateReader {
    public static void main(String[] args) throws Exception {
        // Enough read through the loader's own cipher that it asks for the runtime's.
        try (java.io.InputStream bulk = LateReader.class.getResourceAsStream("/bulk.bin")) {
            bulk.readAllBytes();
        }
        long deadline = System.nanoTime() + 30_000_000_000L;
        while (lookupRunning()) {
            if (System.nanoTime() > deadline) {
                throw new IllegalStateException("the loader's cipher lookup is still running");
            }
            Thread.sleep(20);
        }
        byte[] text = LateReader.class.getResourceAsStream("/late.txt").readAllBytes();
        System.out.println(new ReadLate().describe() + " " + text.length);
    }

    private static boolean lookupRunning() {
        return Thread.getAllStackTraces().keySet().stream().anyMatch(t -> t.getName().equals("vrel cipher lookup"));
    }
}
""",
    "ReadLate.java": """final class ReadLate {
    private final int[] table = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6, 2, 6, 4, 3, 3, 8};

    String describe() {
        StringBuilder text = new StringBuilder("read late:");
        for (int value : table) {
            text.append(' ').append(Integer.toHexString(value * 0x9e3779b1));
        }
        return text.toString();
    }
}
""",
}


# More than the loader's own cipher opens before it asks for the runtime's (BlobCipher.RUNTIMES_PAY_OFF).
LATE_READER_BULK = 5 << 20


def late_reader(folder):
    """The late reader's jar, with a resource of text that compresses, and a bulk that does not."""
    classes = common.compile_classes(LATE_READER, folder / "late-reader")
    (classes / "late.txt").write_text("".join("line %d of a resource read late\n" % i for i in range(400)))
    (classes / "bulk.bin").write_bytes(random.Random(7).randbytes(LATE_READER_BULK))
    jar = folder / "late-reader.jar"
    with zipfile.ZipFile(jar, "w", zipfile.ZIP_DEFLATED) as out:
        out.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: LateReader\r\n\r\n")
        for path in sorted(classes.rglob("*")):
            if path.is_file():
                out.write(path, str(path.relative_to(classes)))
    return jar


class Shipment:
    """An application jar packed with the canary key, its key block, the
    forms of its secrets and of its classes, in a folder that goes away
    with it."""

    def __init__(self, jar, fields=CANARY_FIELDS, args=()):
        self._tmp = tempfile.TemporaryDirectory(prefix="vrel-guard-")
        self.folder = Path(self._tmp.name)
        self.jar, self.fields, self.args = Path(jar), fields, list(args)
        key_file = self.folder / "canary.key"
        common.write_key_file(key_file, fields)
        self.archive = self.folder / "app.vrel"
        packed = common.pack(self.jar, key_file, self.archive)
        if packed.returncode != 0:
            raise RuntimeError("packing %s failed: %s" % (jar, packed.stderr.decode(errors="replace")))
        key_file.unlink()
        self.block = common.key_block(fields)
        self.secrets = secret_forms(fields, self.archive)
        self.classes = class_forms(self.jar)
        self._cases = 0
        self._lock = threading.Lock()

    def cleanup(self):
        self._tmp.cleanup()

    def case_folder(self):
        """A fresh folder for one run: its working directory, temporary
        directory and dump paths, and nothing else's."""
        with self._lock:
            self._cases += 1
            folder = self.folder / ("case-%d" % self._cases)
        (folder / "tmp").mkdir(parents=True)
        (folder / "dump").mkdir()
        return folder

    def run(self, folder, jvm=(), env=None, target=None, java=None, stdin=None):
        """The runtime as the launcher starts it, from FOLDER, with its
        temporary directory inside it; target is the archive unless given."""
        command = [java or common.CONFIG["java"], *common.LAUNCHER_JVM_OPTIONS, f"-Djava.io.tmpdir={folder / 'tmp'}",
                   *jvm, "-jar", str(target or self.archive), *self.args]
        return subprocess.run(command, input=self.block if stdin is None else stdin, capture_output=True,
                              env=common.clean_env(**(env or {})), cwd=folder, timeout=180)

    def leaks(self, folder):
        """Secrets and class files found in the files of a case's folder."""
        return scan([folder], {**self.secrets, **self.classes})


def loader_lines(result):
    """Standard error without the runtime's own notes."""
    return [line for line in result.stderr.decode(errors="replace").splitlines()
            if not line.startswith(RUNTIME_NOTES)]


def in_parallel(function, cases):
    """function(case) for every case, several at a time; results in order."""
    with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
        return list(pool.map(function, cases))
