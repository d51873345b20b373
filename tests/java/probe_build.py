"""Builds the probe application (tests/java/probe) the way a vendor ships
one: a main jar whose Class-Path names its library jars (one of them naming
another, one kept plain, one signed and time-stamped, one missing) and a folder,
with
directory entries, a multi-release class, per-package manifest sections,
entries of chosen times; compiled by the machine's javac for a given
release. The jars are written entry by entry with zipfile, so the test
decides which directory entries exist and what time each entry has.
"""
import io
import random
import shutil
import subprocess
import zipfile
from pathlib import Path

SOURCES = Path(__file__).resolve().parent / "probe"
MAIN_CLASS = "probe.Probe"
# Every jar's entries get this time unless named below (local DOS time).
STAMP = (2021, 3, 4, 5, 6, 8)
# A script older than its compiled form, as a compiler of scripts leaves them.
TIMED = {"probe/timed/Script.src": (2020, 1, 2, 3, 4, 6), "probe/timed/Script.cls": (2020, 1, 2, 3, 4, 10)}
CLASS_PATH = "lib/a.jar lib/missing.jar lib/b.jar lib/plain.jar lib/signed.jar conf/"
MAIN_MANIFEST = ("Manifest-Version: 1.0\r\nMain-Class: %s\r\nClass-Path: %s\r\nMulti-Release: true\r\n"
                 "Add-Opens: java.base/java.lang java.base/java.net\r\nAdd-Exports: java.base/sun.security.x509\r\n"
                 "Implementation-Title: probe-main\r\nImplementation-Version: 1.2\r\n"
                 "Implementation-Vendor: probe vendor\r\n\r\n"
                 "Name: probe/sealed/\r\nSealed: true\r\nImplementation-Title: sealed-section\r\n\r\n"
                 % (MAIN_CLASS, CLASS_PATH))
KEYSTORE_PASSWORD = "probe-store"
# An entry whose name its URL must encode (UrlChecks.ODD_NAME): a space, a percent sign, letters beyond ASCII.
ODD_NAME = "probe/data/odd name 100% \u00fc\u20ac.txt"
# Entries of the sizes around the archive's boundaries: a cipher block, 64 KiB (SizeChecks reads them).
SIZES = (0, 1, 15, 16, 17, 65535, 65536, 65537)


def tool(java, name):
    """A tool of the JDK the given java belongs to."""
    found = shutil.which(java) or java
    return str(Path(found).resolve().parent / name)


def run(args, **options):
    done = subprocess.run([str(a) for a in args], capture_output=True, timeout=300, **options)
    if done.returncode != 0:
        raise RuntimeError("%s failed: %s" % (args[0], done.stderr.decode(errors="replace")))
    return done


def compile_probe(java, release, classes):
    """The probe's classes for RELEASE; the multi-release class for 9 in classes/v9."""
    sources = sorted(str(p) for folder in ("main", "liba", "libb", "libc", "plain", "signed", "extra", "intruder")
                     for p in (SOURCES / folder).rglob("*.java"))
    run([tool(java, "javac"), "--release", release, "-nowarn", "-d", classes / "all"] + sources)
    run([tool(java, "javac"), "--release", "9", "-nowarn", "-cp", classes / "all", "-d", classes / "v9",
         SOURCES / "v9" / "probe" / "Mr.java"])


def write_jar(path, entries, manifest=None, directories=True):
    """entries: (name, bytes) in order; their directories come first when asked for."""
    path.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as jar:
        names = []
        if manifest is not None:
            names.append(("META-INF/MANIFEST.MF", manifest.encode()))
        for name, data in entries:
            if directories:
                parts = name.split("/")[:-1]
                for depth in range(1, len(parts) + 1):
                    folder = "/".join(parts[:depth]) + "/"
                    if all(folder != n for n, _ in names):
                        names.append((folder, b""))
            names.append((name, data))
        for name, data in names:
            info = zipfile.ZipInfo(name, TIMED.get(name, STAMP))
            info.compress_type = zipfile.ZIP_STORED if name.endswith("/") else zipfile.ZIP_DEFLATED
            jar.writestr(info, data)


def nested_jar():
    """A jar kept as an entry of the main jar, which only a copy of it on disk lets the runtime read."""
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w") as jar:
        jar.writestr(zipfile.ZipInfo("inside.txt", STAMP), b"inside the nested jar")
    return data.getvalue()


def classes_of(root, package_folder):
    folder = root / package_folder
    return [(str(p.relative_to(root)).replace("\\", "/"), p.read_bytes()) for p in sorted(folder.glob("*.class"))]


def lib_manifest(title, class_path=None):
    text = "Manifest-Version: 1.0\r\nImplementation-Title: %s\r\nImplementation-Version: 7\r\n" % title
    if class_path:
        text += "Class-Path: %s\r\n" % class_path
    return text + "\r\n"


def build(java, release, folder, keystore, tsa_url):
    """The probe's shipment as the vendor has it, in FOLDER: probe.jar, lib/, conf/ (and lib/extra.jar, which
    no Class-Path names)."""
    classes = folder.parent / ("classes-" + folder.name)
    compile_probe(java, release, classes)
    root = classes / "all"
    resources = SOURCES / "resources"
    main = [(n, d) for n, d in classes_of(root, "probe") if n != "probe/Gone.class"]
    main += classes_of(root, "probe/sealed")
    main += [("probe/data/" + name, (resources / name).read_bytes()) for name in ("a.xsd", "b.xsd", "a.xml", "a.dtd")]
    main += [("probe/data/page.bin", (resources / "page.bin").read_bytes()),
             ("probe/note.txt", (resources / "note.txt").read_bytes()),
             (ODD_NAME, b"a name its URL encodes"),
             ("probe/mr.txt", b"base resource"),
             ("probe/timed/Script.src", b"print 1"), ("probe/timed/Script.cls", b"compiled"),
             ("META-INF/versions/9/probe/Mr.class", (classes / "v9" / "probe" / "Mr.class").read_bytes()),
             ("META-INF/versions/9/probe/mr.txt", b"resource for 9"),
             ("META-INF/versions/11/probe/mr.txt", b"resource for 11"),
             ("META-INF/versions/99/probe/mr.txt", b"resource for 99"),
             ("META-INF/services/probe.Service", b"probe.MainService\n")]
    main += [("probe/sizes/%d.bin" % size, random.Random(size).randbytes(size)) for size in SIZES]
    main.append(("probe/nested.jar", nested_jar()))
    write_jar(folder / "probe.jar", main, MAIN_MANIFEST)
    lib = folder / "lib"
    write_jar(lib / "a.jar", classes_of(root, "probe/liba") + [
        ("dup.txt", b"a"), ("probe/data/in-a.txt", b"a's data"),
        ("META-INF/services/probe.Service", b"probe.liba.AService\n")], lib_manifest("lib-a", "c.jar"))
    write_jar(lib / "c.jar", classes_of(root, "probe/libc") + [("dup.txt", b"c")], lib_manifest("lib-c"),
              directories=False)
    write_jar(lib / "b.jar", classes_of(root, "probe/libb") + [
        ("dup.txt", b"b"), ("META-INF/services/probe.Service", b"probe.libb.BService\n")], lib_manifest("lib-b"))
    write_jar(lib / "plain.jar", classes_of(root, "probe/plain") + [("probe/plain/p.txt", b"kept plain")],
              lib_manifest("lib-plain"))
    write_jar(lib / "signed.jar", classes_of(root, "probe/signed"), lib_manifest("lib-signed"))
    # No Class-Path names it: the probe adds it to its class loader at run time.
    write_jar(lib / "extra.jar", classes_of(root, "probe/extra") + [("probe/extra/e.txt", b"added at run time"),
                                                                ("dup.txt", b"extra")],
              lib_manifest("lib-extra"))
    sign(java, lib / "signed.jar", keystore, tsa_url)
    (folder / "conf").mkdir()
    (folder / "conf" / "settings.txt").write_text("from the folder\n")
    return folder / "probe.jar"


def keystore(java, folder):
    store = folder / "probe.p12"
    run([tool(java, "keytool"), "-genkeypair", "-alias", "probe", "-keyalg", "RSA", "-keysize", "2048",
         "-dname", "CN=Probe Signer,O=Probe", "-validity", "3650", "-keystore", store, "-storetype", "PKCS12",
         "-storepass", KEYSTORE_PASSWORD])
    return store


def sign(java, jar, store, tsa_url):
    run([tool(java, "jarsigner"), "-keystore", store, "-storepass", KEYSTORE_PASSWORD, "-tsa", tsa_url, jar, "probe"])


def intruder_entries(main_jar):
    """The class and service file of a provider of the probe's service that no jar of the probe holds: what
    someone who can write the shipment's folder would put there. Taken from the classes the probe whose main
    jar is MAIN_JAR was built from."""
    root = main_jar.parent.parent / ("classes-" + main_jar.parent.name) / "all"
    return classes_of(root, "probe/intruder") + [("META-INF/services/probe.Service", b"probe.intruder.Intruder\n")]


def write_intruder_jar(path, main_jar, entries=()):
    """A jar of the intruder (and ENTRIES) at PATH."""
    write_jar(path, list(entries) + intruder_entries(main_jar), lib_manifest("lib-intruder"))


def write_intruder_folder(folder, main_jar):
    """The intruder's class and service file as files under FOLDER."""
    for name, data in intruder_entries(main_jar):
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        (folder / name).write_bytes(data)
