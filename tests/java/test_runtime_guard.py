#!/usr/bin/env python3
"""The loader admits a runtime only when every start option is one it knows
to be harmless. Each family of options that would watch the application, dump
it or run code beside it is tried through each variable a runtime reads
options from and on the command line: the loader refuses with exit code 8 and
one line naming the option (never its value) and where it came from, or the
runtime stops by itself first; either way no class file of the application,
no password and no key is written anywhere in the run's folders, dumps
included. The families hold the debug properties the runtime's own code
reads to print or write what the loader handles, and the -Xlog selections
that name classes; a trace the runtime starts before the loader runs may
print its own and the loader's classes until the refusal, never the
application's. Each option is first shown to work on a plain jar; where a
runtime's release changes what an option does, the row says so from that
release on. What only later releases write (class caches, the later names of
the class dumps) is tried on such a runtime: the suite's own when it is one,
else one installed beside it; -Xlog selections are also judged by the
loader's table as the runtime reads them.

    python3 tests/java/test_runtime_guard.py --jars OUT_DIR [--java JAVA]
"""

import re
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import guard_env  # noqa: E402
import java_env as common  # noqa: E402
from java_env import (CONFIG, OPTION_VARIABLES, WATCHED, Since, installed_runtimes, on_this_release,  # noqa: E402
                      run_suite)

COMMAND_LINE = "command line"
SOURCES = list(OPTION_VARIABLES) + [COMMAND_LINE]
JDWP = "transport=dt_socket,server=y,suspend=n,address=127.0.0.1:0"
NO_MANAGEMENT = "lacks the java.management module"
# What a run ends in besides the loader's refusal: the runtime refuses the
# option itself, or does what it asks and exits without running the jar.
RUNTIME_REFUSES, RUNTIME_EXITS, RUNS = "runtime refuses", "runtime exits", "runs"
# The runtime does what the option asks, then finds no main class, the loader's included.
NO_MAIN_CLASS = "runtime finds no main class"
# A trace the runtime starts before the loader runs prints its own and the
# loader's classes until the refusal, and nothing of the application.
TRACED = "traced until the refusal"
TRACES_ALL = {source: TRACED for source in SOURCES}
PROXY_CLASSES = "jdk/proxy*/*.class"


class Fails:
    """A witness on a run that then fails: exit code 1 with the text in its standard error."""

    def __init__(self, witness, text):
        self.witness, self.text = witness, text


# (family, the option's words, the name the refusal gives, a file or output
# that shows the option at work on the plain jar, what happens where the
# loader's refusal is not the outcome). {agent}, {libjdwp}, {fixture} and
# {dump} are filled in per run. A witness or an outcome that depends on the
# runtime's release is a Since; a witness of None: nothing to show on that
# release, the option is refused all the same.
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
    # The runtime writes its archive and exits before any jar runs. From the
    # variables the VM reads and the java launcher does not, 25 goes on after
    # the archive and finds no main class (17 exits; the releases between
    # were not tried).
    ("class archive of the runtime", ["-Xshare:dump", "-XX:SharedArchiveFile={dump}/static.jsa"], "-Xshare", None,
     {source: Since(25, RUNTIME_EXITS, NO_MAIN_CLASS) if source in ("JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS")
      else RUNTIME_EXITS for source in SOURCES}),
    ("list of the loaded classes", ["-XX:DumpLoadedClassList={dump}/classes.lst"], "-XX:DumpLoadedClassList",
     "dump/classes.lst", {}),
    ("flight recorder", ["-XX:StartFlightRecording=filename={dump}/recording.jfr"], "-XX:StartFlightRecording",
     "dump/recording.jfr", {}),
    ("class-load log", ["-Xlog:class+load:file={dump}/classes.log"], "-Xlog", "dump/classes.log", {}),
    ("the runtime's whole log", ["-Xlog"], "-Xlog", b"class,load", {}),
    ("the runtime's whole log in a file", ["-Xlog:all=info:file={dump}/all.log"], "-Xlog",
     ("dump/all.log", b"class,load"), {}),
    # The collector's wildcard at trace takes in its class histogram.
    ("a class histogram in the collector's log",
     ["-XX:+UseSerialGC", "-XX:MetaspaceSize=1m", "-Xlog:gc*=trace:file={dump}/gc.log"], "-Xlog",
     ("dump/gc.log", b"gc,classhisto"), {}),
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
    ("security trace", ["-Djava.security.debug=all"], "-Djava.security.debug", b"AES/CBC/PKCS5Padding", TRACES_ALL),
    ("security trace by its other name", ["-Djava.security.auth.debug=all"], "-Djava.security.auth.debug",
     b"AES/CBC/PKCS5Padding", TRACES_ALL),
    ("class path lookups traced", ["-Dsun.misc.URLClassPath.debug=true"], "-Dsun.misc.URLClassPath.debug",
     b"URLClassPath.getResource", TRACES_ALL),
    ("method handle linkage traced", ["-Djava.lang.invoke.MethodHandle.TRACE_METHOD_LINKAGE=true"],
     "-Djava.lang.invoke.MethodHandle.TRACE_METHOD_LINKAGE", b"linkCallSite", {}),
    ("method handle forms traced", ["-Djava.lang.invoke.MethodHandle.TRACE_RESOLVE=true"],
     "-Djava.lang.invoke.MethodHandle.TRACE_RESOLVE", b"[LF_RESOLVE]", {}),
    ("method handle interpreter traced", ["-Djava.lang.invoke.MethodHandle.TRACE_INTERPRETER=true"],
     "-Djava.lang.invoke.MethodHandle.TRACE_INTERPRETER", b"LFI: ", {}),
    ("proxy classes traced", ["-Djdk.proxy.debug=true"], "-Djdk.proxy.debug", b"PROXY: ", {}),
    # Release 19 dropped this property; 21 renamed the two dumps after it
    # (their later names are in LATER_FAMILIES).
    ("flight recorder's event classes written out", ["-Djfr.save.generated.asm=true"], "-Djfr.save.generated.asm",
     Since(19, "Recorder$Tick.class", None), {}),
    ("lambda classes written out", ["-Djdk.internal.lambda.dumpProxyClasses={dump}"],
     "-Djdk.internal.lambda.dumpProxyClasses", Since(21, "dump/*.class", None), {}),
    ("method handle classes written out", ["-Djava.lang.invoke.MethodHandle.DUMP_CLASS_FILES=true"],
     "-Djava.lang.invoke.MethodHandle.DUMP_CLASS_FILES", Since(21, "DUMP_CLASS_FILES", None), {}),
    # From 24 the runtime writes the class, then defines the proxy from no
    # bytes at all (its generator returns null once it has saved a class).
    ("proxy classes written out", ["-Djdk.proxy.ProxyGenerator.saveGeneratedFiles=true"],
     "-Djdk.proxy.ProxyGenerator.saveGeneratedFiles",
     Since(24, PROXY_CLASSES, Fails(PROXY_CLASSES, b"NullPointerException: Cannot read the array length")), {}),
    ("security properties replaced", ["-Djava.security.properties={fixture}/extra.security"],
     "-Djava.security.properties", None, {}),
    # From 24 the runtime itself refuses to allow a security manager.
    ("security manager", ["-Djava.security.manager=allow"], "-Djava.security.manager", None,
     {source: Since(24, None, RUNTIME_REFUSES) for source in SOURCES}),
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

# Plain jars the options are shown to work on: one that does what the loader
# does at its start, and one that records an event with the flight recorder.
GUARD_APPS = Path(__file__).resolve().parent / "guard_apps"

# Families shown at work on the recorder rather than on Busy.
ON_RECORDER = {"flight recorder's event classes written out"}

# What only later releases write: their class caches (ahead-of-time caches
# from release 24, archives made on the fly from 19) and the classes made for
# lambdas, method handles and string concatenation under their later names,
# tried on the newest runtime of this machine that has them, with the traces
# both releases print: (family, words, name, witness).
LATER_FAMILIES = [
    ("ahead-of-time cache", ["-XX:AOTCacheOutput={dump}/app.aot"], "-XX:AOTCacheOutput", "dump/app.aot"),
    ("ahead-of-time cache, recorded", ["-XX:AOTMode=record", "-XX:AOTConfiguration={dump}/app.aotconf"],
     "-XX:AOTMode", "dump/app.aotconf"),
    ("class archive made on the fly", ["-XX:+AutoCreateSharedArchive", "-XX:SharedArchiveFile={dump}/auto.jsa"],
     "-XX:AutoCreateSharedArchive", "dump/auto.jsa"),
    ("lambda classes written out, later name", ["-Djdk.invoke.LambdaMetafactory.dumpProxyClassFiles=true"],
     "-Djdk.invoke.LambdaMetafactory.dumpProxyClassFiles", "DUMP_LAMBDA_PROXY_CLASS_FILES/**/*.class"),
    ("method handle classes written out, later name", ["-Djdk.invoke.MethodHandle.dumpMethodHandleInternals=true"],
     "-Djdk.invoke.MethodHandle.dumpMethodHandleInternals", "DUMP_METHOD_HANDLE_INTERNALS/**/*.class"),
    ("string concatenation classes written out", ["-Djava.lang.invoke.StringConcatFactory.dump=true"],
     "-Djava.lang.invoke.StringConcatFactory.dump", "stringConcatClasses/*.class"),
    ("security trace", ["-Djava.security.debug=all"], "-Djava.security.debug", b"AES/CBC/PKCS5Padding"),
    ("security trace by its other name", ["-Djava.security.auth.debug=all"], "-Djava.security.auth.debug",
     b"AES/CBC/PKCS5Padding"),
    ("class path lookups traced", ["-Dsun.misc.URLClassPath.debug=true"], "-Dsun.misc.URLClassPath.debug",
     b"URLClassPath.getResource"),
    ("proxy classes traced", ["-Djdk.proxy.debug=true"], "-Djdk.proxy.debug", b"PROXY: "),
    ("a class histogram in the collector's log",
     ["-XX:+UseSerialGC", "-XX:MetaspaceSize=1m", "-Xlog:gc*=trace:file={dump}/gc.log"], "-Xlog",
     ("dump/gc.log", b"gc,classhisto")),
]

LATER_TRACES = {"security trace", "security trace by its other name", "class path lookups traced"}

# -Xlog as the runtime reads it, judged by the loader's table: (option, admitted).
LOG_SELECTIONS = [
    ("-Xlog:gc", True), ("-Xlog:GC", True), ("-Xlog:gc=debug", True), ("-Xlog:gc+heap=trace", True),
    ("-Xlog:gc*", True), ("-Xlog:gc*=info", True), ("-Xlog:gc+heap*=warning", True), ("-Xlog:safepoint*", True),
    ("-Xlog:os+container=trace", True), ("-Xlog:gc,safepoint=debug,os", True), ("-Xlog:all=warning", True),
    ("-Xlog:all=off", True), ("-Xlog:disable", True), ("-Xlog:async", True), ("-Xlog:gc:stderr", True),
    ("-Xlog:gc:#1", True), ("-Xlog:gc:file=gc.log", True), ("-Xlog:gc:gc.log", True),
    ('-Xlog:gc:file="a b.log"', True), ('-Xlog:gc:file="a:b.log"', True),
    ("-Xlog:gc:stdout:uptime,tid,level,tags", True), ("-Xlog:gc:stdout:UT,tg", False),
    ("-Xlog:gc:stdout:none", True), ("-Xlog:gc:file=gc.log::filecount=5,filesize=10m", True), ("-Xlog:gc::", True),
    # All at info names every class loaded; so does an -Xlog without a selection.
    ("-Xlog", False), ("-Xlog:", False), ("-Xlog::stdout", False), ("-Xlog:all", False), ("-Xlog:all=info", False),
    ("-Xlog:all=trace", False),
    # A wildcard past info takes in tag sets that name classes and compiled methods.
    ("-Xlog:gc*=debug", False), ("-Xlog:gc*=trace", False), ("-Xlog:safepoint*=trace", False),
    ("-Xlog:gc+classhisto=trace", False), ("-Xlog:gc+nmethod", False), ("-Xlog:class+load", False),
    ("-Xlog:class*", False), ("-Xlog:gc,class+load", False), ("-Xlog:gc+class+load", False),
    # What the loader does not understand.
    ("-Xlog:gc+bogus", False), ("-Xlog:heap", False), ("-Xlog:gc=verbose", False), ("-Xlog:gc=", False),
    ("-Xlog:gc,", False), ("-Xlog:*", False), ("-Xlog:gc:stdout:bogus", False), ("-Xlog:gc:a=b", False),
    ("-Xlog:gc:stdout:uptime:bogus=1", False), ("-Xlog:gc:stdout:uptime:filecount", False),
    ("-Xlog:gc:stdout:uptime:filecount=1:x", False), ("-Xlog:gc:stdout:uptime::", False),
    ("-Xlog:disable,class+load", False), ("-Xlog:disable:stdout", False), ("-Xlog:help", False),
    ("-Xlog:async:bogus", False), ("-Xlogx", False),
]

# The system class loader as a start option may name it, judged by the loader's table: the options the
# packer asks a vendor's runtime to carry are admitted exactly as written, any other value refused by name.
LOADER_PROPERTY = "-Djava.system.class.loader"
SYSTEM_CLASS_LOADERS = [(option, True) for option in common.built_in.RUNTIME_IMAGE_OPTIONS] + [
    (LOADER_PROPERTY + "=vreltest.loader.OtherLoader", False), (LOADER_PROPERTY + "=vrelrt.loader.Boot", False),
    (LOADER_PROPERTY + "=", False), (LOADER_PROPERTY, False),
] + [(LOADER_PROPERTY + "=" + variant, False) for option in common.built_in.RUNTIME_IMAGE_OPTIONS
     if option.startswith(LOADER_PROPERTY + "=")
     for value in [option.partition("=")[2]] for variant in (value + "$Inner", value.upper(), value + " ")]

# Flags whose names say they only tune, were it not for what they also do:
# print, trace, write out, verify, take out the collector's barriers, or
# what the loader reads in effect. No kind of the table admits one, nor a
# value it does not understand.
NOT_BY_KIND = [
    "-XX:EpsilonPrintHeapSteps=20", "-XX:+G1PrintHeapRegions", "-XX:G1SummarizeRSetStatsPeriod=1",
    "-XX:+ParallelGCVerbose", "-XX:+CMSDumpAtPromotionFailure", "-XX:+ShenandoahVerify", "-XX:ShenandoahVerifyLevel=4",
    "-XX:+ZVerifyObjects", "-XX:ZStatisticsInterval=1", "-XX:+ShenandoahSATBBarrier", "-XX:+ZapUnusedHeapArea",
    "-XX:+PrintTenuringDistribution", "-XX:+PrintTLAB", "-XX:+TLABStats", "-XX:HeapDumpGzipLevel=1",
    "-XX:FullGCHeapDumpLimit=1", "-XX:+HeapDumpBeforeFullGC", "-XX:+HeapDumpAfterFullGC", "-XX:+PrintCompilation",
    "-XX:+PrintInlining", "-XX:+PrintAssembly", "-XX:+LogCompilation", "-XX:InlineDataFile=x",
    "-XX:CompileThreshold=0x100", "-XX:MaxInlineSize=-1", "-XX:+MaxInlineSize", "-XX:G1ReservePercent",
]
# What no flag a kind admits may hold in its name, in the runtime's own spelling.
PRINTS_OR_WRITES = ("Print", "Trace", "Dump", "Log", "Verify", "File", "Path", "Dir", "Command", "Error")


FIXTURE = {}


def flag_forms(java):
    """Every flag of a runtime, diagnostic and experimental ones too, as -XX options of the kind its type takes."""
    listed = subprocess.run([java, "-XX:+UnlockDiagnosticVMOptions", "-XX:+UnlockExperimentalVMOptions",
                             "-XX:+PrintFlagsFinal", "-version"], capture_output=True, text=True, timeout=60).stdout
    forms = []
    for kind, name in re.findall(r"^\s*(\w+)\s+(\w+)\s+:?=", listed, re.M):
        forms += (["-XX:+" + name, "-XX:-" + name] if kind == "bool"
                  else ["-XX:%s=x" % name] if kind.startswith("ccstr") else ["-XX:%s=1" % name])
    assert len(forms) > 500, listed[:400]
    return forms


def later_runtime():
    """The java of a runtime that has the flag AOTCacheOutput: the suite's
    own when it has it, else the newest installed beside it, or None."""
    own = Path(guard_env.jdk_tool("java")).resolve()
    others = [java for java in sorted(Path("/usr/lib/jvm").glob("*/bin/java"), reverse=True) if java.resolve() != own]
    for java in [own] + others:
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
    # For 11 javac joins strings through the runtime's string concatenation classes.
    busy = guard_env.build_jar(fixture, GUARD_APPS / "Busy.java", ["Main-Class: Busy"], release=11)
    # The recorder's API is in the runtimes from 11.
    recorder = guard_env.build_jar(fixture, GUARD_APPS / "Recorder.java", ["Main-Class: Recorder"], release=11)
    java_home = Path(guard_env.jdk_tool("java")).parent.parent
    good = shipment.run(shipment.case_folder())
    if good.returncode != 0 or not good.stdout:
        raise RuntimeError("the archive does not run: %r" % good.stderr)
    FIXTURE.update(shipment=shipment, busy=busy, recorder=recorder, judge=guard_env.OptionJudge(fixture / "judge"),
                   runtimes=installed_runtimes(),
                   good=good.stdout, first_line=good.stdout.splitlines()[0],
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
        cases = [(family, options, on_this_release(witness)) for family, options, _, witness, _ in FAMILIES
                 if on_this_release(witness)]
        results = guard_env.in_parallel(lambda case: run_from(
            COMMAND_LINE, case[1], target=FIXTURE["recorder" if case[0] in ON_RECORDER else "busy"]), cases)
        for (family, _, witness), (folder, _, result) in zip(cases, results):
            with self.subTest(family):
                self.assert_witness(family, witness, folder, result)

    def assert_witness(self, family, witness, folder, result):
        """A witness is printed bytes, a file's glob, or (a file's glob, bytes in one of the files), or a
        witness that Fails."""
        if isinstance(witness, Fails):
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn(witness.text, result.stderr)
            witness = witness.witness
        else:
            self.assertEqual(result.returncode, 0, result.stderr)
        if isinstance(witness, bytes):
            self.assertIn(witness, result.stdout + result.stderr)
            return
        pattern, content = witness if isinstance(witness, tuple) else (witness, None)
        files = list(folder.glob(pattern))
        self.assertTrue(files, "%s left no %s" % (family, pattern))
        if content is not None:
            self.assertTrue([f for f in files if content in f.read_bytes()], "no %s in %s" % (content, pattern))

    def test_log_selections_as_the_runtime_reads_them(self):
        verdicts = FIXTURE["judge"]([option for option, _ in LOG_SELECTIONS])
        for option, admitted in LOG_SELECTIONS:
            with self.subTest(option):
                if admitted:
                    self.assertIsNone(verdicts[option])
                else:
                    self.assertIsNotNone(verdicts[option])
                    self.assertTrue(verdicts[option].startswith("-Xlog"), verdicts[option])

    def test_each_family_through_each_variable_and_the_command_line(self):
        cases = [(family, options, name, on_this_release(overrides.get(source)), source)
                 for family, options, name, _, overrides in FAMILIES for source in SOURCES]
        results = guard_env.in_parallel(lambda case: run_from(case[4], case[1]), cases)
        for (family, _, name, outcome, source), (folder, given, result) in zip(cases, results):
            with self.subTest(family=family, source=source):
                self.assert_outcome(result, outcome, name, source, given)
                self.assertEqual(FIXTURE["shipment"].leaks(folder), [], "written in the run's folders")
                output = result.stdout + result.stderr
                for secret, form in FIXTURE["shipment"].secrets.items():
                    self.assertNotIn(form, output, secret)

    def test_what_a_later_release_writes_or_prints(self):
        java = later_runtime()
        if java is None:
            self.skipTest("neither the suite's runtime nor one beside it is of release 25 or later")
        plain = FIXTURE["shipment"].run(FIXTURE["shipment"].case_folder(), java=java)
        self.assertEqual((plain.returncode, plain.stdout), (0, FIXTURE["good"]), plain.stderr)
        controls = guard_env.in_parallel(
            lambda case: run_from(COMMAND_LINE, case[1], target=FIXTURE["busy"], java=java), LATER_FAMILIES)
        for (family, _, _, witness), (folder, _, result) in zip(LATER_FAMILIES, controls):
            with self.subTest(family, run="plain jar"):
                self.assert_witness(family, witness, folder, result)
        cases = [(family, options, name, source) for family, options, name, _ in LATER_FAMILIES for source in SOURCES]
        results = guard_env.in_parallel(lambda case: run_from(case[3], case[1], java=java), cases)
        for (family, _, name, source), (folder, given, result) in zip(cases, results):
            with self.subTest(family=family, source=source):
                self.assert_outcome(result, TRACED if family in LATER_TRACES else None, name, source, given)
                self.assertEqual(FIXTURE["shipment"].leaks(folder), [], "written in the run's folders")

    def test_the_system_class_loader_only_as_the_packer_names_it(self):
        verdicts = FIXTURE["judge"]([option for option, _ in SYSTEM_CLASS_LOADERS])
        for option, admitted in SYSTEM_CLASS_LOADERS:
            with self.subTest(option):
                if admitted:
                    self.assertIsNone(verdicts[option])
                else:
                    self.assertIsNotNone(verdicts[option])
                    self.assertTrue(verdicts[option].startswith(LOADER_PROPERTY + " ("), verdicts[option])

    def test_no_kind_admits_what_prints_writes_or_is_watched(self):
        verdicts = FIXTURE["judge"](NOT_BY_KIND)
        for option in NOT_BY_KIND:
            with self.subTest(option):
                self.assertIsNotNone(verdicts[option])
        watched = FIXTURE["judge"]([form for flag in FIXTURE["judge"].watched()
                                    for form in ("-XX:+" + flag, "-XX:-" + flag, "-XX:%s=1" % flag, "-XX:%s=x" % flag)
                                    if form != "-XX:+DisableAttachMechanism"])
        for form, verdict in watched.items():
            with self.subTest(form):
                self.assertIsNotNone(verdict, "a flag the loader reads in effect")
        # Every flag each installed release lists, as the kinds judge it.
        for release, java in FIXTURE["runtimes"].items():
            for form, rows in FIXTURE["judge"].admitting(flag_forms(java)).items():
                kinds = [row for row in rows if row.startswith("kind: ")]
                if kinds:
                    with self.subTest(form, release=release):
                        self.assertEqual([word for word in PRINTS_OR_WRITES if word in form], [], kinds)

    def assert_outcome(self, result, outcome, name, source, given):
        lines = guard_env.loader_lines(result)
        if outcome == RUNS:
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout, FIXTURE["good"])
            return
        self.assertNotIn(FIXTURE["first_line"], result.stdout, "the application must not have started")
        if outcome in (RUNTIME_REFUSES, RUNTIME_EXITS, NO_MAIN_CLASS):
            self.assertEqual(result.returncode, 0 if outcome == RUNTIME_EXITS else 1, result.stderr)
            self.assertFalse([line for line in lines if line.startswith("refusing to run: ")], lines)
            if outcome == NO_MAIN_CLASS:
                self.assertIn(b"Could not find or load main class vrelrt.loader.Boot", result.stderr)
            return
        self.assertEqual(result.returncode, WATCHED, result.stderr)
        if outcome == TRACED:
            output = (result.stdout + result.stderr).decode(errors="replace")
            for entry in FIXTURE["shipment"].classes:
                if entry.endswith(".class"):
                    self.assertNotIn(entry[:-len(".class")].replace("/", "."), output, "an application class traced")
            lines = [line for line in lines if line.startswith("refusing to run: ")]
            outcome = None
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
