#!/usr/bin/env python3
"""The loader admits a runtime only when every start option is one it knows
to be harmless. Each family of options that would watch the application, dump
it or run code beside it is tried through each variable a runtime reads
options from and on the command line: the loader refuses with exit code 8 and
one line naming the option (never its value) and where it came from, or the
runtime stops by itself first; either way no class file of the application,
no password and no key is written anywhere in the run's folders, dumps
included. Each option is first shown to work on a plain jar. The class caches
of later releases are tried on such a runtime where one is installed beside
the suite's.

    python3 tests/java/test_runtime_guard.py --jars OUT_DIR [--java JAVA]
"""

import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import guard_env  # noqa: E402
from java_env import CONFIG, OPTION_VARIABLES, WATCHED, run_suite  # noqa: E402

COMMAND_LINE = "command line"
SOURCES = list(OPTION_VARIABLES) + [COMMAND_LINE]
JDWP = "transport=dt_socket,server=y,suspend=n,address=127.0.0.1:0"
NO_MANAGEMENT = "lacks the java.management module"
# What a run ends in besides the loader's refusal: the runtime refuses the
# option itself, or does what it asks and exits without running the jar.
RUNTIME_REFUSES, RUNTIME_EXITS, RUNS = "runtime refuses", "runtime exits", "runs"

# (family, the option's words, the name the refusal gives, a file or output
# that shows the option at work on the plain jar, what happens where the
# loader's refusal is not the outcome). {agent}, {libjdwp}, {fixture} and
# {dump} are filled in per run.
FAMILIES = [
    ("Java agent", ["-javaagent:{agent}={dump}"], "-javaagent", "dump/*.class", {}),
    ("Java agent as a native one", ["-agentlib:instrument={agent}={dump}"], "-agentlib", "dump/*.class", {}),
    ("debugger", ["-agentlib:jdwp=" + JDWP], "-agentlib", b"Listening for transport", {}),
    ("debugger, older form", ["-Xrunjdwp:" + JDWP], "-Xrunjdwp", b"Listening for transport", {}),
    ("debugger by its library's path", ["-agentpath:{libjdwp}=" + JDWP], "-agentpath", b"Listening for transport",
     {}),
    ("classes before the runtime's", ["-Xbootclasspath/a:{dump}"], "-Xbootclasspath/a", None, {}),
    ("a patched runtime module", ["--patch-module=java.base={dump}"], "--patch-module", None, {}),
    ("opened runtime internals", ["--add-opens=java.base/java.lang=ALL-UNNAMED"], "--add-opens", None, {}),
    ("limited runtime modules", ["--limit-modules=java.base"], "--limit-modules", None,
     {COMMAND_LINE: NO_MANAGEMENT}),
    ("heap dump when memory runs out", ["-XX:+HeapDumpOnOutOfMemoryError", "-XX:HeapDumpPath={dump}"],
     "-XX:HeapDumpOnOutOfMemoryError", None, {}),
    # A metaspace threshold this small makes the serial collector run a full
    # collection during the start, on its own.
    ("heap dump before a full collection",
     ["-XX:+UseSerialGC", "-XX:MetaspaceSize=1m", "-XX:+HeapDumpBeforeFullGC", "-XX:HeapDumpPath={dump}"],
     "-XX:HeapDumpBeforeFullGC", "dump/*.hprof", {}),
    ("heap dump after a full collection",
     ["-XX:+UseSerialGC", "-XX:MetaspaceSize=1m", "-XX:+HeapDumpAfterFullGC", "-XX:HeapDumpPath={dump}"],
     "-XX:HeapDumpAfterFullGC", "dump/*.hprof", {}),
    ("command when memory runs out", ["-XX:OnOutOfMemoryError=touch {dump}/ran"], "-XX:OnOutOfMemoryError", None,
     {}),
    ("command on a crash", ["-XX:OnError=touch {dump}/ran"], "-XX:OnError", None, {}),
    ("crash when memory runs out", ["-XX:+CrashOnOutOfMemoryError"], "-XX:CrashOnOutOfMemoryError", None, {}),
    ("crash on an exception", ["-XX:+UnlockDiagnosticVMOptions", "-XX:AbortVMOnException=java.lang.Error"],
     "-XX:UnlockDiagnosticVMOptions", None, {}),
    ("class archive at exit", ["-XX:ArchiveClassesAtExit={dump}/dynamic.jsa"], "-XX:ArchiveClassesAtExit",
     "dump/dynamic.jsa", {}),
    # The runtime writes its archive and exits before any jar runs.
    ("class archive of the runtime", ["-Xshare:dump", "-XX:SharedArchiveFile={dump}/static.jsa"], "-Xshare", None,
     {source: RUNTIME_EXITS for source in SOURCES}),
    ("list of the loaded classes", ["-XX:DumpLoadedClassList={dump}/classes.lst"], "-XX:DumpLoadedClassList",
     "dump/classes.lst", {}),
    ("flight recorder", ["-XX:StartFlightRecording=filename={dump}/recording.jfr"], "-XX:StartFlightRecording",
     "dump/recording.jfr", {}),
    ("class-load log", ["-Xlog:class+load:file={dump}/classes.log"], "-Xlog", "dump/classes.log", {}),
    ("compiler commands", ["-XX:CompileCommand=print,*.main"], "-XX:CompileCommand", None, {}),
    ("a compiler written in Java", ["-XX:+UnlockExperimentalVMOptions", "-XX:+EnableJVMCI"], "-XX:EnableJVMCI",
     None, {}),
    ("attach guard switched off", ["-XX:-DisableAttachMechanism"], "-XX:DisableAttachMechanism", None, {}),
    ("attach to itself", ["-Djdk.attach.allowAttachSelf=true"], "-Djdk.attach.allowAttachSelf", None, {}),
    ("remote management", ["-Dcom.sun.management.jmxremote.port=0", "-Dcom.sun.management.jmxremote.host=127.0.0.1",
                           "-Dcom.sun.management.jmxremote.authenticate=false",
                           "-Dcom.sun.management.jmxremote.ssl=false"],
     "-Dcom.sun.management.jmxremote.port", None, {}),
    ("remote management from its own file", ["-Dcom.sun.management.config.file={fixture}/management.properties"],
     "-Dcom.sun.management.config.file", None, {}),
    ("remote classes for RMI", ["-Djava.rmi.server.codebase=http://127.0.0.1:9/"], "-Djava.rmi.server.codebase",
     None, {}),
    ("lambda classes written out", ["-Djdk.internal.lambda.dumpProxyClasses={dump}"],
     "-Djdk.internal.lambda.dumpProxyClasses", None, {}),
    ("method handle classes written out", ["-Djava.lang.invoke.MethodHandle.DUMP_CLASS_FILES=true"],
     "-Djava.lang.invoke.MethodHandle.DUMP_CLASS_FILES", "DUMP_CLASS_FILES", {}),
    ("proxy classes written out", ["-Djdk.proxy.ProxyGenerator.saveGeneratedFiles=true"],
     "-Djdk.proxy.ProxyGenerator.saveGeneratedFiles", None, {}),
    ("security properties replaced", ["-Djava.security.properties={fixture}/extra.security"],
     "-Djava.security.properties", None, {}),
    ("security manager", ["-Djava.security.manager=allow"], "-Djava.security.manager", None, {}),
    ("native libraries from elsewhere", ["-Djava.library.path={dump}"], "-Djava.library.path", None, {}),
    # A class loader of the class path's: the loader's own class has no
    # constructor for it, so the runtime stops before any main runs.
    ("system class loader", ["-Djava.system.class.loader=vrelrt.loader.Boot"], "-Djava.system.class.loader", None,
     {source: RUNTIME_REFUSES for source in SOURCES}),
    # _JAVA_OPTIONS comes last and wins over -jar, so the runtime finds no
    # main class; on the command line -jar wins, and the archive runs.
    ("class path", ["-Djava.class.path={dump}"], "-Djava.class.path", None,
     {"_JAVA_OPTIONS": RUNTIME_REFUSES, COMMAND_LINE: RUNS}),
]

# The plain jar the options are shown to work on: it does what the loader
# does at its start (management, a cipher, a lambda), so a metaspace
# threshold is crossed and method handle classes are made.
BUSY = """
public final class Busy {
    public static void main(String[] args) throws Exception {
        Runnable report = () -> System.out.println("start options: "
                + java.lang.management.ManagementFactory.getRuntimeMXBean().getInputArguments().size());
        report.run();
        javax.crypto.Cipher.getInstance("AES/CBC/PKCS5Padding");
    }
}
"""

# The class caches of later releases (ahead-of-time caches from release 24,
# archives made on the fly from 19), tried on the newest runtime of this
# machine that has them: (family, words, name, witness).
LATER_CACHES = [
    ("ahead-of-time cache", ["-XX:AOTCacheOutput={dump}/app.aot"], "-XX:AOTCacheOutput", "dump/app.aot"),
    ("ahead-of-time cache, recorded", ["-XX:AOTMode=record", "-XX:AOTConfiguration={dump}/app.aotconf"],
     "-XX:AOTMode", "dump/app.aotconf"),
    ("class archive made on the fly", ["-XX:+AutoCreateSharedArchive", "-XX:SharedArchiveFile={dump}/auto.jsa"],
     "-XX:AutoCreateSharedArchive", "dump/auto.jsa"),
]

FIXTURE = {}


def later_runtime():
    """The java of a runtime installed beside the suite's that has the flag
    AOTCacheOutput, or None."""
    own = Path(guard_env.jdk_tool("java")).resolve()
    for java in sorted(Path("/usr/lib/jvm").glob("*/bin/java"), reverse=True):
        if java.resolve() == own:
            continue
        flags = subprocess.run([str(java), "-XX:+PrintFlagsFinal", "-version"], capture_output=True, timeout=60)
        if b" AOTCacheOutput " in flags.stdout:
            return str(java)
    return None


def setUpModule():
    shipment = guard_env.Shipment(CONFIG["jars"] / "sample-app.jar")
    fixture = shipment.folder / "fixture"
    fixture.mkdir()
    (fixture / "management.properties").write_text(
        "com.sun.management.jmxremote.port=0\ncom.sun.management.jmxremote.host=127.0.0.1\n"
        "com.sun.management.jmxremote.authenticate=false\ncom.sun.management.jmxremote.ssl=false\n")
    (fixture / "extra.security").write_text("jdk.security.provider.preferred=\n")
    agent = guard_env.build_jar(fixture, guard_env.DUMP_AGENT, ["Premain-Class: DumpAgent"])
    (fixture / "Busy.java").write_text(BUSY)
    busy = guard_env.build_jar(fixture, fixture / "Busy.java", ["Main-Class: Busy"])
    java_home = Path(guard_env.jdk_tool("java")).parent.parent
    good = shipment.run(shipment.case_folder())
    if good.returncode != 0 or not good.stdout:
        raise RuntimeError("the archive does not run: %r" % good.stderr)
    FIXTURE.update(shipment=shipment, busy=busy, good=good.stdout, first_line=good.stdout.splitlines()[0],
                   fill={"agent": agent, "libjdwp": java_home / "lib" / "libjdwp.so", "fixture": fixture})


def tearDownModule():
    FIXTURE["shipment"].cleanup()


def words(options, folder):
    return [option.format(dump=folder / "dump", **FIXTURE["fill"]) for option in options]


def quoted(options):
    """A variable's value that the runtime splits back into these words."""
    return " ".join('"%s"' % option if " " in option else option for option in options)


def run_from(source, options, target=None, java=None):
    """(folder, words, result) of the archive, or target, with the options from source."""
    shipment = FIXTURE["shipment"]
    folder = shipment.case_folder()
    given = words(options, folder)
    if source == COMMAND_LINE:
        return folder, given, shipment.run(folder, jvm=given, target=target, java=java)
    return folder, given, shipment.run(folder, env={source: quoted(given)}, target=target, java=java)


class RefusesWhatItDoesNotAdmit(unittest.TestCase):
    def test_each_option_works_on_the_plain_jar(self):
        # Without this a refusal below could pass with an option that did nothing.
        cases = [(family, options, witness) for family, options, _, witness, _ in FAMILIES if witness]
        results = guard_env.in_parallel(
            lambda case: run_from(COMMAND_LINE, case[1], target=FIXTURE["busy"]), cases)
        for (family, _, witness), (folder, _, result) in zip(cases, results):
            with self.subTest(family):
                self.assertEqual(result.returncode, 0, result.stderr)
                if isinstance(witness, bytes):
                    self.assertIn(witness, result.stdout)
                else:
                    self.assertTrue(list(folder.glob(witness)), "%s left no %s" % (family, witness))

    def test_each_family_through_each_variable_and_the_command_line(self):
        cases = [(family, options, name, overrides.get(source), source)
                 for family, options, name, _, overrides in FAMILIES for source in SOURCES]
        results = guard_env.in_parallel(lambda case: run_from(case[4], case[1]), cases)
        for (family, _, name, outcome, source), (folder, given, result) in zip(cases, results):
            with self.subTest(family=family, source=source):
                self.assert_outcome(result, outcome, name, source, given)
                self.assertEqual(FIXTURE["shipment"].leaks(folder), [], "written in the run's folders")
                output = result.stdout + result.stderr
                for secret, form in FIXTURE["shipment"].secrets.items():
                    self.assertNotIn(form, output, secret)

    def test_class_caches_of_a_later_release(self):
        java = later_runtime()
        if java is None:
            self.skipTest("no runtime of release 25 or later beside the suite's")
        plain = FIXTURE["shipment"].run(FIXTURE["shipment"].case_folder(), java=java)
        self.assertEqual((plain.returncode, plain.stdout), (0, FIXTURE["good"]), plain.stderr)
        controls = guard_env.in_parallel(
            lambda case: run_from(COMMAND_LINE, case[1], target=FIXTURE["busy"], java=java), LATER_CACHES)
        for (family, _, _, witness), (folder, _, result) in zip(LATER_CACHES, controls):
            with self.subTest(family, run="plain jar"):
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(list(folder.glob(witness)), "%s left no %s" % (family, witness))
        cases = [(family, options, name, source) for family, options, name, _ in LATER_CACHES for source in SOURCES]
        results = guard_env.in_parallel(lambda case: run_from(case[3], case[1], java=java), cases)
        for (family, _, name, source), (folder, given, result) in zip(cases, results):
            with self.subTest(family=family, source=source):
                self.assert_outcome(result, None, name, source, given)
                self.assertEqual(FIXTURE["shipment"].leaks(folder), [], "written in the run's folders")

    def assert_outcome(self, result, outcome, name, source, given):
        lines = guard_env.loader_lines(result)
        if outcome == RUNS:
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout, FIXTURE["good"])
            return
        self.assertNotIn(FIXTURE["first_line"], result.stdout, "the application must not have started")
        if outcome in (RUNTIME_REFUSES, RUNTIME_EXITS):
            self.assertEqual(result.returncode, 0 if outcome == RUNTIME_EXITS else 1, result.stderr)
            self.assertFalse([line for line in lines if line.startswith("refusing to run: ")], lines)
            return
        self.assertEqual(result.returncode, WATCHED, result.stderr)
        self.assertEqual(len(lines), 1, lines)
        if outcome is not None:
            self.assertIn(outcome, lines[0])
        elif source == COMMAND_LINE:
            self.assertTrue(lines[0].startswith("refusing to run: the runtime's start options set %s," % name)
                            or lines[0].startswith("refusing to run: the runtime's start options set %s (" % name),
                            lines[0])
        else:
            self.assertTrue(lines[0].startswith("refusing to run: %s sets %s" % (source, name)), lines[0])
        for option in given:
            value = option.partition("=" if option.startswith(("-XX:", "-D", "--")) else ":")[2]
            if len(value) > 3:
                self.assertNotIn(value, lines[0], "the refusal names the option, never its value")


if __name__ == "__main__":
    run_suite(__doc__)
