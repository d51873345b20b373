"""The runtime relay in tests: its server started for one run, shipments whose
jre\\bin\\java.exe is the relay, the tests' own application compiled and
packed, and the launchers built for its archives.

Every folder a test makes carries MARKER in its name, so what a test leaves
behind (processes, files) can be told from everything else on the machine.
"""
import atexit
import os
import pathlib
import select
import shutil
import subprocess
import tempfile
import time
import uuid

from wine_env import ARCHIVE, ROOT, SAMPLE_KEY, TREE, WINDOWS, Shipment, build_launcher

RELAY = WINDOWS / "java_relay.exe"
SERVER = ROOT / "relay" / "relay_server.py"
APP_SOURCES = pathlib.Path(__file__).resolve().parent / "relay_app"
MARKER = "relay-test-%s" % uuid.uuid4().hex[:12]
# The relay's own exit codes.
CANNOT_START = 120
CONNECTION_LOST = 121


def marked_folder(tag):
    return tempfile.TemporaryDirectory(prefix="%s-%s-" % (MARKER, tag))


class RelayServer:
    """One run's server, its connection file in BIN; a context manager that
    stops it (if still up) and waits for it on the way out."""

    def __init__(self, bin_folder, env=None, idle=120, log_folder=None):
        self.conn_file = pathlib.Path(bin_folder) / "relay.conn"
        self.log_file = pathlib.Path(log_folder or bin_folder.parent.parent) / ("server-%s.log" % uuid.uuid4().hex)
        self.process = subprocess.Popen(
            ["python3", str(SERVER), "--conn-file", str(self.conn_file), "--idle", str(idle),
             "--log", str(self.log_file)],
            env=dict(os.environ, **(env or {})), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        ready, _, _ = select.select([self.process.stdout], [], [], 30)
        line = self.process.stdout.readline() if ready else b""
        if line != b"ready\n":
            self.stop()
            raise RuntimeError("relay server did not start: %r %r" % (line, self.process.stderr.read()))
        self.printed = line

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        if self.process.stdout.closed:
            return
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(30)
        self.printed += self.process.stdout.read()
        self.process.stdout.close()
        self.process.stderr.close()

    def wait(self, timeout=30):
        """Its exit code once it has ended by itself."""
        return self.process.wait(timeout)

    def log(self):
        return self.log_file.read_text() if self.log_file.exists() else ""

    def connections(self):
        return self.log().count("connection from ")

    def port(self):
        for line in self.log().splitlines():
            if "listening on 127.0.0.1:" in line:
                return int(line.rsplit(":", 1)[1])
        return None

    def runtime_pids(self):
        return [int(line.split("run pid ")[1].split(":")[0]) for line in self.log().splitlines()
                if "run pid " in line]


def relay_shipment(folder, **options):
    """A shipment whose runtime is the relay."""
    shipment = Shipment(folder, java=(), **options)
    shutil.copy(RELAY, shipment.bin / "java.exe")
    return shipment


_app_jar = None


def app_jar():
    """The tests' own application, compiled once per test process into a
    folder of its own, since suites run side by side."""
    global _app_jar
    if _app_jar is None:
        out = pathlib.Path(tempfile.mkdtemp(prefix="%s-app-" % MARKER, dir=TREE))
        atexit.register(shutil.rmtree, out, True)
        classes = out / "classes"
        classes.mkdir()
        sources = sorted(str(p) for p in APP_SOURCES.rglob("*.java"))
        subprocess.run(["javac", "--release", "8", "-d", str(classes)] + sources, check=True,
                       capture_output=True, timeout=300)
        shutil.copy(APP_SOURCES / "relayapp" / "note.txt", classes / "relayapp" / "note.txt")
        jar = out / "relay-app.jar"
        subprocess.run(["jar", "--create", "--file", str(jar), "--main-class", "relayapp.RelayApp",
                        "-C", str(classes), "."], check=True, capture_output=True, timeout=300)
        _app_jar = jar
    return _app_jar


def pack(jar, out, seed, key_file=SAMPLE_KEY):
    """An archive of JAR, packed with the build's packer."""
    subprocess.run(["java", "-jar", str(TREE / "jars" / "packer.jar"), "--jar", str(jar), "--key-file",
                    str(key_file), "--out", str(out), "--seed", seed], check=True, capture_output=True,
                   timeout=300)
    return pathlib.Path(out)


_launchers = {}


def launcher_for(name, **options):
    """A launcher built once per name, with ./build.sh's options; gives (exe, archive)."""
    if name not in _launchers:
        exe = build_launcher(TREE / "variants-out" / ("relay-" + name) / "launcher.exe", **options)
        _launchers[name] = (exe, exe.parent / ARCHIVE)
    return _launchers[name]


def read_line(stream, timeout):
    """One line from a pipe, or b"" when none comes within TIMEOUT seconds."""
    deadline = time.monotonic() + timeout
    data = b""
    while not data.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([stream], [], [], remaining)[0]:
            break
        byte = os.read(stream.fileno(), 1)
        if not byte:
            break
        data += byte
    return data


def _process(pid):
    """(command line, working directory) of a live process, or None."""
    entry = pathlib.Path("/proc/%d" % pid)
    try:
        command = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode("utf-8", "replace").strip()
        return command, os.readlink(entry / "cwd")
    except OSError:
        return None


def is_ours(pid):
    """Whether PID is a live process of this run: its command line or working
    directory names MARKER. Pids come round again, and other jobs run java
    as the same user, so a pid alone says nothing."""
    facts = _process(pid)
    return facts is not None and any(MARKER in fact for fact in facts)


def our_processes():
    """{pid: command line} of this run's live processes but this one."""
    found = {}
    for entry in pathlib.Path("/proc").iterdir():
        facts = _process(int(entry.name)) if entry.name.isdigit() and int(entry.name) != os.getpid() else None
        if facts and any(MARKER in fact for fact in facts):
            found[int(entry.name)] = facts[0]
    return found


def our_wineserver():
    """Pid of the Wine server of this tree's prefix, or None. It keeps its
    own descriptor of every socket a Windows process opens, and works in a
    folder named after the prefix's device and inode."""
    try:
        prefix = os.stat(TREE / "wineprefix")
    except OSError:
        return None
    folder = "server-%x-%x" % (prefix.st_dev, prefix.st_ino)
    for entry in pathlib.Path("/proc").iterdir():
        try:
            if (entry.name.isdigit() and "wineserver" in (entry / "comm").read_text()
                    and os.path.basename(os.readlink(entry / "cwd")) == folder):
                return int(entry.name)
        except OSError:
            continue
    return None


def held_sockets(pids):
    """Inodes of the sockets the processes PIDS hold open."""
    inodes = set()
    for pid in pids:
        try:
            fds = list(pathlib.Path("/proc/%d/fd" % pid).iterdir())
        except OSError:
            continue
        for fd in fds:
            try:
                target = os.readlink(fd)
            except OSError:
                continue
            if target.startswith("socket:["):
                inodes.add(int(target[len("socket:["):-1]))
    return inodes


def lines(data):
    return data.decode("utf-8", "replace").replace("\r\n", "\n").splitlines()
