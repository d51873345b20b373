#!/usr/bin/env python3
"""Real applications from Debian's packages, nobody's here, each packed with
the jars its Class-Path names and run from its jars and from the archive
with the same arguments and input, each in a fresh folder: standard output,
standard error, exit code and the files each run writes must compare
equal. Between them: a script engine (Rhino), an XSLT processor whose
Class-Path names its parser (Xalan, a stylesheet including another by a
relative name), a parser generator over five jars reading its templates as
resources (ANTLR 4), a database whose jar is multi-release (H2), a Lisp
that compiles from source whatever looks newer than its classes by their
entries' times (Clojure), and one that opens its own jar as a zip
(Jython), shipped as the README says: its Lib folder beside the archive. Each also fails the way it fails plainly,
stack trace and all. And three that read jars through jar: connections,
each a vendor's own small application shipped with Debian's jars in its
lib folder (a Class-Path of relative names, so from the archive no plain
copy of them is at hand): Spring's component scan and resource patterns,
Reflections finding the subtypes and annotated types of a package, and
Jetty serving a folder of the class path.

    python3 tests/java/test_real_applications.py --jars OUT_DIR [--java JAVA]
"""
import concurrent.futures
import os
import shutil
import subprocess
import tempfile
import time
import zipfile
from pathlib import Path

import java_env as common

DEBIAN = Path("/usr/share/java")
RUN_SECONDS = 180
HERE = Path(__file__).resolve().parent / "real_apps"


class App:
    """jar: a Debian jar, or (main class, jars) for a vendor's own main jar naming them; vendor: (main class,
    Debian jars) for a vendor's application compiled from real_apps/NAME and shipped with copies of those jars
    in its lib folder."""

    def __init__(self, name, jar=None, beside=None, vendor=None):
        self.name, self.jar, self.beside, self.vendor = name, jar, beside, vendor


APPS = {
    "rhino": App("rhino", DEBIAN / "js.jar"),
    "xalan": App("xalan", DEBIAN / "xalan2.jar"),
    "antlr": App("antlr", ("org.antlr.v4.Tool", ["antlr4.jar", "antlr4-runtime.jar", "antlr3-runtime.jar",
                                                 "stringtemplate4.jar", "treelayout.jar"])),
    "h2": App("h2", ("org.h2.tools.RunScript", ["h2.jar"])),
    # Loads a namespace from its compiled classes only when they are newer
    # than its source, by the entries' own times: otherwise it compiles
    # clojure.core from source at every start.
    "clojure": App("clojure", DEBIAN / "clojure.jar"),
    # Jython finds its standard library inside its own jar file, which from
    # the archive holds only sealed entries; shipped beside it, as Lib in the
    # folder its classes' jar: URLs name, the archive's.
    "jython": App("jython", DEBIAN / "jython.jar", beside=lambda folder: extract(DEBIAN / "jython.jar", "Lib/", folder)),
    "spring": App("spring", vendor=("realapp.spring.Main", ["spring3-core.jar", "spring3-beans.jar", "spring3-context.jar",
                                                          "spring3-aop.jar", "spring3-expression.jar",
                                                          "commons-logging.jar"])),
    "reflections": App("reflections", vendor=("realapp.plugins.Main", ["reflections.jar", "javassist.jar",
                                                                       "slf4j-api.jar", "slf4j-nop.jar"])),
    "jetty": App("jetty", vendor=("realapp.web.Main", ["jetty9-server.jar", "jetty9-util.jar", "jetty9-http.jar",
                                                       "jetty9-io.jar", "servlet-api.jar"])),
}
# (app, case, arguments, input files from real_apps/). The application's
# standard input is the launcher's pipe, which ends after the key block.
CASES = [
    ("rhino", "script", ["script.js"], ["script.js"]),
    ("rhino", "script failing", ["failing.js"], ["failing.js"]),
    ("xalan", "transform with an included stylesheet", ["-IN", "items.xml", "-XSL", "main.xsl", "-OUT", "out.xml"],
     ["items.xml", "main.xsl", "inc.xsl"]),
    ("xalan", "missing stylesheet", ["-IN", "items.xml", "-XSL", "none.xsl"], ["items.xml"]),
    ("antlr", "generate a parser", ["-o", "generated", "-visitor", "Expr.g4"], ["Expr.g4"]),
    ("antlr", "unknown target", ["-o", "generated", "-Dlanguage=Nope", "Expr.g4"], ["Expr.g4"]),
    ("h2", "script", ["-url", "jdbc:h2:mem:probe", "-script", "script.sql", "-showResults"], ["script.sql"]),
    ("h2", "missing script", ["-url", "jdbc:h2:mem:probe", "-script", "none.sql"], []),
    ("clojure", "script", ["script.clj"], ["script.clj"]),
    ("jython", "script with the standard library", ["script.py"], ["script.py"]),
    ("jython", "uncaught exception", ["failing.py"], ["failing.py"]),
    ("spring", "component scan and resource patterns",
     ["classpath*:realapp/spring/conf/**/*.properties", "classpath*:META-INF/spring.*"], []),
    ("reflections", "subtypes and annotated types of a package", [], []),
    ("jetty", "a folder of the class path served", ["/", "/index.html", "/css/", "/css/site.css", "/missing.txt"], []),
]
FIXTURE = {}


def extract(jar, prefix, folder):
    """The jar's entries under prefix as files, each with its entry's time, as unzip leaves them:
    Jython compiles again a module whose source looks newer than its compiled class."""
    with zipfile.ZipFile(jar) as source:
        for info in source.infolist():
            if info.filename.startswith(prefix):
                path = source.extract(info, folder)
                stamp = time.mktime(info.date_time + (0, 0, -1))
                os.utime(path, (stamp, stamp))


def without_class_path(source, target):
    """A copy of a jar whose manifest names no Class-Path, as a vendor ships it in a lib folder: Debian's name
    other jars of /usr/share/java, which from the archive would still be there to open as files."""
    def change(name, data):
        if name != "META-INF/MANIFEST.MF":
            return data
        kept, in_class_path = [], False
        for line in data.decode("utf-8").replace("\r\n", "\n").split("\n"):
            if not (in_class_path and line.startswith(" ")):
                in_class_path = line.lower().startswith("class-path:")
                if not in_class_path:
                    kept.append(line)
        return "\r\n".join(kept).encode("utf-8")
    common.rewrite_zip(source, target, change)


def vendor_jar(app, folder):
    """The vendor's application as it ships: its jar, made by the JDK's jar tool from the classes and resources
    of real_apps/NAME, its Class-Path naming lib/ and each Debian jar copied there."""
    main_class, jars = app.vendor
    shipment = folder / "plain"
    for jar in jars:
        if not (DEBIAN / jar).is_file():
            raise RuntimeError("%s is missing: tools/install_deps.sh installs it" % (DEBIAN / jar))
        (shipment / "lib").mkdir(parents=True, exist_ok=True)
        without_class_path(DEBIAN / jar, shipment / "lib" / jar)
    classes = folder / "classes"
    shutil.copytree(HERE / app.name, classes, ignore=shutil.ignore_patterns("*.java"))
    sources = sorted(str(p) for p in (HERE / app.name).rglob("*.java"))
    class_path = os.pathsep.join(str(shipment / "lib" / jar) for jar in jars)
    subprocess.run([common.jdk_tool("javac"), "--release", "8", "-nowarn", "-cp", class_path, "-d", str(classes)]
                   + sources, check=True, capture_output=True)
    manifest = folder / "manifest.txt"
    manifest.write_text("Main-Class: %s\nClass-Path: %s\n" % (main_class, " ".join("lib/" + jar for jar in jars)))
    jar = shipment / (app.name + ".jar")
    subprocess.run([common.jdk_tool("jar"), "--create", "--file", str(jar), "--manifest", str(manifest),
                    "-C", str(classes), "."], check=True, capture_output=True)
    return jar


def main_jar(app, folder):
    """The jar the vendor ships: Debian's own, a main jar whose Class-Path names Debian's, or its own."""
    if app.vendor:
        return vendor_jar(app, folder)
    if isinstance(app.jar, Path):
        if not app.jar.is_file():
            raise RuntimeError("%s is missing: tools/install_deps.sh installs it" % app.jar)
        return app.jar
    main_class, jars = app.jar
    for jar in jars:
        if not (DEBIAN / jar).is_file():
            raise RuntimeError("%s is missing: tools/install_deps.sh installs it" % (DEBIAN / jar))
    jar = folder / (app.name + ".jar")
    with zipfile.ZipFile(jar, "w") as out:
        out.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: %s\r\nClass-Path: %s\r\n\r\n"
                     % (main_class, " ".join(str(DEBIAN / j) for j in jars)))
    return jar


def pack(app, tmp):
    folder = tmp / app.name
    folder.mkdir()
    jar = main_jar(app, folder)
    archive = folder / "archive.vrel"
    if app.vendor:
        # Named as its main jar, the one file of its shipment: the lib folder is inside.
        (folder / "packed").mkdir()
        archive = folder / "packed" / jar.name
    result = common.pack(jar, common.COMMITTED_KEY, archive)
    if result.returncode != 0:
        raise RuntimeError("packing %s failed: %s" % (app.name, result.stderr.decode(errors="replace")))
    if app.beside:
        # Beside the archive, where code that finds its jar's folder from a resource URL looks.
        app.beside(folder)
    return app.name, (jar, archive)


def files(folder, inputs):
    """Every file a run left in its folder, besides what it was given."""
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*"))
            if p.is_file() and p.relative_to(folder).parts[0] not in inputs}


def run_case(case, tmp):
    """Both runs in a folder of the same name, so paths an application prints read alike."""
    app_name, name, args, inputs = case
    app = APPS[app_name]
    jar, archive = FIXTURE["packed"][app_name]
    folder = tmp / "runs" / ("%s-%s" % (app_name, name.replace(" ", "-")))
    outcome = []
    for way in ("plain", "packed"):
        folder.mkdir(parents=True)
        for each in inputs:
            shutil.copy(HERE / each, folder / each)
        given = set(inputs)
        if way == "plain":
            result = common.run_jar(jar, args=args, cwd=folder, timeout=RUN_SECONDS)
        else:
            block = common.key_block(common.key_fields(common.COMMITTED_KEY))
            result = common.run_jar(archive, block, args, cwd=folder, timeout=RUN_SECONDS)
        outcome.append((result.returncode, result.stdout, result.stderr, files(folder, given)))
        folder.rename(folder.with_name(folder.name + "-" + way))
    return outcome


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-real-")
    tmp = Path(FIXTURE["tmp"].name)
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        FIXTURE["packed"] = dict(pool.map(lambda app: pack(app, tmp), APPS.values()))
        FIXTURE["runs"] = dict(zip([c[:2] for c in CASES], pool.map(lambda c: run_case(c, tmp), CASES)))


def tearDownModule():
    FIXTURE["tmp"].cleanup()


class RealApplications(common.ToolTestCase):
    def test_each_runs_from_the_archive_as_from_its_jars(self):
        for app_name, name, *_ in CASES:
            plain, packed = FIXTURE["runs"][(app_name, name)]
            with self.subTest(app=app_name, case=name):
                self.assertTrue(plain[1] or plain[2] or plain[3], "the plain run did something")
                self.assertEqual(packed[0], plain[0], packed[2])
                self.assertEqual(packed[1].decode(errors="replace"), plain[1].decode(errors="replace"))
                self.assertEqual(packed[2].decode(errors="replace"), plain[2].decode(errors="replace"))
                self.assertEqual(sorted(packed[3]), sorted(plain[3]))
                self.assertEqual(packed[3], plain[3])

    def test_the_cases_reach_what_they_are_about(self):
        runs = FIXTURE["runs"]
        cases = [
            (("xalan", "transform with an included stylesheet"), lambda r: b"<entry n=\"1\">one</entry>" in r[3]["out.xml"]),
            (("antlr", "generate a parser"), lambda r: "generated/ExprParser.java" in r[3]),
            (("h2", "script"), lambda r: "dump.sql" in r[3] and b"--> one 10" in r[1]),
            (("h2", "missing script"), lambda r: r[0] == 1 and b"... 2 more" in r[2]),
            (("xalan", "missing stylesheet"), lambda r: r[0] != 0 and b"\tat org.apache.xalan" in r[2]),
            (("jython", "script with the standard library"), lambda r: r[0] == 0 and b'{"a": [1, 2]}' in r[1]),
            (("rhino", "script failing"), lambda r: r[0] != 0),
            (("clojure", "script"), lambda r: b"core compiled from source: false" in r[1]),
            (("spring", "component scan and resource patterns"),
             lambda r: b"bean fromFile: realapp.spring.beans.more.FromFile" in r[1]
             and b"classpath*:realapp/spring/conf/**/*.properties: 3" in r[1]
             and b"jar:HOME/lib/spring3-context.jar!/META-INF/spring.handlers" in r[1]),
            (("reflections", "subtypes and annotated types of a package"),
             lambda r: b"marked: [realapp.plugins.Hello, realapp.plugins.more.Counter]" in r[1]),
            (("jetty", "a folder of the class path served"),
             lambda r: b"site: exists true, folder true" in r[1] and b"/css/: 200" in r[1]
             and b'<a href="/css/site.css">site.css' in r[1]),
        ]
        for key, holds in cases:
            with self.subTest(key):
                self.assertTrue(holds(runs[key][0]), runs[key][0][:3])


if __name__ == "__main__":
    common.run_suite(__doc__)
