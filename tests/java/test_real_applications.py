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
Jetty serving a folder of the class path. Two more use what the runtime
looks up through the system class loader: logging's handler and formatter
that the application's logging.properties names, ICU4J's charsets, a file
system provider, a class and a resource asked of the system class loader,
and an embedded Tomcat whose web application's parent is that loader.

Every case also runs packed on a runtime made as the vendor's flow makes
one: jlink of this JDK with the modules jdeps finds in the application's
jars and the packer's runtime options (--runtime-options) as its own, which
make the loader's class loader the system's. There each run compares equal
to the plain one; on this JDK without those options the cases of the system
class loader differ as they are listed.

    python3 tests/java/test_real_applications.py --jars OUT_DIR [--java JAVA]
"""
import concurrent.futures
import os
import re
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
    Debian jars) for a vendor's application compiled from real_apps/NAME for release and shipped with copies
    of those jars in its lib folder; unread: the names of jars of its class path the vendor's jdeps line leaves
    out."""

    def __init__(self, name, jar=None, beside=None, vendor=None, release=8, unread=()):
        self.name, self.jar, self.beside, self.vendor, self.release = name, jar, beside, vendor, release
        self.unread = unread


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
    # jdeps stops at Debian's jaxb-api.jar, a modular jar that requires java.activation, which no JDK since 11
    # has; the script never uses it.
    "jython": App("jython", DEBIAN / "jython.jar", beside=lambda folder: extract(DEBIAN / "jython.jar", "Lib/", folder),
                  unread=("jaxb-api.jar",)),
    "spring": App("spring", vendor=("realapp.spring.Main", ["spring3-core.jar", "spring3-beans.jar", "spring3-context.jar",
                                                          "spring3-aop.jar", "spring3-expression.jar",
                                                          "commons-logging.jar"])),
    "reflections": App("reflections", vendor=("realapp.plugins.Main", ["reflections.jar", "javassist.jar",
                                                                       "slf4j-api.jar", "slf4j-nop.jar"])),
    "jetty": App("jetty", vendor=("realapp.web.Main", ["jetty9-server.jar", "jetty9-util.jar", "jetty9-http.jar",
                                                       "jetty9-io.jar", "servlet-api.jar"])),
    "system": App("system", vendor=("realapp.system.Main", ["icu4j.jar", "icu4j-charset.jar"])),
    # Tomcat 10 runs on Java 11 and later.
    "tomcat": App("tomcat", vendor=("realapp.tomcat.Main", ["tomcat10-embed-core.jar", "tomcat10-annotations-api.jar"]),
                  release=11),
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
    ("system", "logging's handler and formatter", ["logging"], []),
    ("system", "a charset of a library's provider", ["charsets"], []),
    ("system", "a file system provider", ["file systems"], []),
    ("system", "a class and resources by the system class loader", ["by name"], []),
    ("tomcat", "a servlet the web application's parent finds", ["/hello", "/missing"], []),
]
# How the cases of the system class loader run packed on this JDK without the packer's runtime options, where
# the system class loader is the runtime's loader of the archive, which sees the loader and not the application
# (of the file system services only the runtime's own).
WITHOUT_RUNTIME_OPTIONS = {
    ("system", "logging's handler and formatter"): lambda r: r[0] == 0
    and b"java.lang.ClassNotFoundException: realapp.system.CountingHandler" in r[2]
    and b"records the application's handler counted: 0" in r[1] and b"WARNING realapp.system: " not in r[2],
    ("system", "a charset of a library's provider"): lambda r: r[0] == 1
    and b"java.nio.charset.UnsupportedCharsetException: UTF-7" in r[2],
    ("system", "a file system provider"): lambda r: r[0] == 1 and b"the notes provider is installed: false" in r[1]
    and b'java.nio.file.ProviderNotFoundException: Provider "notes" not found' in r[2],
    ("system", "a class and resources by the system class loader"): lambda r: r[0] == 1
    and b"the main class's loader is the system class loader: false" in r[1]
    and b"a common pool thread's context loader is the system class loader: false" in r[1]
    and b"the plugin's text as a system resource: none" in r[1]
    and b"system resources of the file system services: 1" in r[1]
    and b"java.lang.ClassNotFoundException: realapp.system.Plugin" in r[2],
    ("tomcat", "a servlet the web application's parent finds"): lambda r: r[0] == 0 and b"/hello: 500" in r[1]
    and b"(java.lang.ClassNotFoundException: realapp.tomcat.Hello)" in r[2],
}
PLAIN, PACKED, WITHOUT = "plain", "packed", "packed without the runtime options"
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
    subprocess.run([common.jdk_tool("javac"), "--release", str(app.release), "-nowarn", "-cp", class_path,
                    "-d", str(classes)] + sources, check=True, capture_output=True)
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
    """(name, (its jar, its archive, the vendor's runtime for it))."""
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
    jars = [j for j in class_path_jars(jar) if j.name not in app.unread]
    return app.name, (jar, archive, common.vendor_runtime(jars, folder / "jre"))


def class_path_jars(jar):
    """The jar and every jar its Class-Path names, and theirs, that exists: the jars the vendor's jdeps reads."""
    found, pending = [], [Path(jar)]
    while pending:
        each = pending.pop(0).resolve()
        if each in found or not each.is_file():
            continue
        found.append(each)
        with zipfile.ZipFile(each) as opened:
            manifest = opened.read("META-INF/MANIFEST.MF").decode("utf-8", "replace") \
                if "META-INF/MANIFEST.MF" in opened.namelist() else ""
        joined = re.sub(r"\r?\n ", "", manifest)
        for line in joined.splitlines():
            if line.lower().startswith("class-path:"):
                pending += [each.parent / entry for entry in line.split(":", 1)[1].split()]
    return found


def files(folder, inputs):
    """Every file a run left in its folder, besides what it was given."""
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*"))
            if p.is_file() and p.relative_to(folder).parts[0] not in inputs}


def run_case(case, tmp):
    """{way: (exit code, stdout, stderr, files)}, each run in a folder of the same name, so paths an application
    prints read alike: plain on this JDK, packed on the vendor's runtime and packed on this JDK."""
    app_name, name, args, inputs = case
    jar, archive, runtime = FIXTURE["packed"][app_name]
    folder = tmp / "runs" / ("%s-%s" % (app_name, name.replace(" ", "-")))
    block = common.key_block(common.key_fields(common.COMMITTED_KEY))
    outcome = {}
    for way in (PLAIN, PACKED, WITHOUT):
        folder.mkdir(parents=True)
        for each in inputs:
            shutil.copy(HERE / each, folder / each)
        given = set(inputs)
        if way == PLAIN:
            result = common.run_jar(jar, args=args, cwd=folder, timeout=RUN_SECONDS)
        elif way == PACKED:
            result = subprocess.run([runtime, *common.LAUNCHER_JVM_OPTIONS, "-jar", str(archive), *args], input=block,
                                    capture_output=True, env=common.clean_env(), cwd=folder, timeout=RUN_SECONDS)
        else:
            result = common.run_jar(archive, block, args, cwd=folder, timeout=RUN_SECONDS)
        outcome[way] = (result.returncode, result.stdout, result.stderr, files(folder, given))
        folder.rename(folder.with_name(folder.name + "-" + way.replace(" ", "-")))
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
        """On the vendor's runtime every case; on this JDK without the runtime options all but those of the
        system class loader."""
        for app_name, name, *_ in CASES:
            runs = FIXTURE["runs"][(app_name, name)]
            plain = runs[PLAIN]
            for way in (PACKED, WITHOUT):
                if way == WITHOUT and (app_name, name) in WITHOUT_RUNTIME_OPTIONS:
                    continue
                packed = runs[way]
                with self.subTest(app=app_name, case=name, way=way):
                    self.assertTrue(plain[1] or plain[2] or plain[3], "the plain run did something")
                    self.assertEqual(packed[0], plain[0], packed[2])
                    self.assertEqual(packed[1].decode(errors="replace"), plain[1].decode(errors="replace"))
                    self.assertEqual(packed[2].decode(errors="replace"), plain[2].decode(errors="replace"))
                    self.assertEqual(sorted(packed[3]), sorted(plain[3]))
                    self.assertEqual(packed[3], plain[3])

    def test_without_the_runtime_options_the_system_class_loader_sees_only_the_loader(self):
        for key, holds in WITHOUT_RUNTIME_OPTIONS.items():
            with self.subTest(key):
                self.assertTrue(holds(FIXTURE["runs"][key][WITHOUT]), FIXTURE["runs"][key][WITHOUT][:3])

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
            (("system", "logging's handler and formatter"),
             lambda r: b"records the application's handler counted: 2" in r[1]
             and b"WARNING realapp.system: a warning, through both handlers" in r[2]),
            (("system", "a charset of a library's provider"),
             lambda r: b"UTF-7 is com.ibm.icu.charset." in r[1] and b"decoded again: true" in r[1]),
            (("system", "a file system provider"),
             lambda r: b"the notes provider answers: no file system of notes is kept at notes:/" in r[1]),
            (("system", "a class and resources by the system class loader"),
             lambda r: b"the main class's loader is the system class loader: true" in r[1]
             and b"the plugin's text as a system resource: the plugin's own text" in r[1]
             and b"the plugin by name: a plugin, its loader the system class loader: true" in r[1]),
            (("tomcat", "a servlet the web application's parent finds"),
             lambda r: b"/hello: 200" in r[1]
             and b"the web application's parent loader is the system class loader: true" in r[1]),
        ]
        for key, holds in cases:
            with self.subTest(key):
                self.assertTrue(holds(runs[key][PLAIN]), runs[key][PLAIN][:3])


if __name__ == "__main__":
    common.run_suite(__doc__)
