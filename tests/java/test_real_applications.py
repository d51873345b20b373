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
stack trace and all.

    python3 tests/java/test_real_applications.py --jars OUT_DIR [--java JAVA]
"""
import concurrent.futures
import os
import shutil
import tempfile
import time
import zipfile
from pathlib import Path

import java_env as common

DEBIAN = Path("/usr/share/java")
RUN_SECONDS = 180
HERE = Path(__file__).resolve().parent / "real_apps"


class App:
    """jar: a Debian jar, or (main class, jars) for a vendor's own main jar naming them."""

    def __init__(self, name, jar, beside=None):
        self.name, self.jar, self.beside = name, jar, beside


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
    # the archive holds only sealed entries; shipped beside it, as ./Lib.
    "jython": App("jython", DEBIAN / "jython.jar", beside=lambda folder: extract(DEBIAN / "jython.jar", "Lib/", folder)),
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


def main_jar(app, folder):
    """The jar the vendor ships: Debian's own, or a main jar whose Class-Path names Debian's."""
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
    result = common.pack(jar, common.COMMITTED_KEY, archive)
    if result.returncode != 0:
        raise RuntimeError("packing %s failed: %s" % (app.name, result.stderr.decode(errors="replace")))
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
            if app.beside:
                app.beside(folder)
                given.add("Lib")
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
        ]
        for key, holds in cases:
            with self.subTest(key):
                self.assertTrue(holds(runs[key][0]), runs[key][0][:3])


if __name__ == "__main__":
    common.run_suite(__doc__)
