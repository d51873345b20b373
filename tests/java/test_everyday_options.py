#!/usr/bin/env python3
"""What users and vendors set for everyday reasons runs the packed
application as the plain jar runs with it: a proxy, TLS, an encoding, a
language, heap and stack sizes, each collector and its tuning (a widely
copied G1 set among them), the collector's logs, the compiler's limits and
modes, the runtime's class data archive, assertions. Every row and every kind
of flag the loader's table admits has an option here. Each group of options
runs on every JDK
installed here (17 and 25) that has them, through each variable a runtime
reads options from, on the command line, and as the runtime's own options
(jlink --add-options), with the plain jar's output; options of releases not
installed are asked of the loader's table directly.

    python3 tests/java/test_everyday_options.py --jars OUT_DIR [--java JAVA]
"""

import shutil
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import guard_env  # noqa: E402
from java_env import CONFIG, LAUNCHER_JVM_OPTIONS, OPTION_VARIABLES, installed_runtimes, run_suite  # noqa: E402

COMMAND_LINE, JLINK = "command line", "jlink --add-options"
SOURCES = list(OPTION_VARIABLES) + [COMMAND_LINE, JLINK]
# Modules a vendor's runtime must have, and all the sample needs.
MODULES = "java.base,java.management,jdk.management"


def on(option, since=8, until=99, sources=SOURCES):
    """An option that only releases since..until have, or that only some sources can carry."""
    return (option, since, until, sources)


# (group, options): the options of a group run together. {fixture} is a
# folder of the suite's own; a log file named without a folder goes to the
# run's own working directory.
EVERYDAY = [
    # Traces of what only the application does print nothing here: the loader does none of it.
    ("properties", ["-Dhttps.proxyHost=127.0.0.1", "-Dhttps.proxyPort=3128", "-Dhttp.nonProxyHosts=localhost|127.*",
                    "-Djavax.net.ssl.trustStore={fixture}/trust.p12", "-Djavax.net.ssl.trustStorePassword=x",
                    "-Djdk.tls.client.protocols=TLSv1.3", "-Djdk.tls.ephemeralDHKeySize=2048",
                    "-Dfile.encoding=UTF-8", "-Dsun.stdout.encoding=UTF-8", "-Dsun.jnu.encoding=UTF-8",
                    "-Duser.language=de", "-Duser.country=DE", "-Duser.timezone=UTC", "-Djava.awt.headless=true",
                    "-Djava.net.preferIPv4Stack=true", "-Duser.home={fixture}", "-Djava.io.tmpdir={fixture}",
                    "-Dvrel.note=-javaagent:x.jar", "-Djava.util.logging.config.file={fixture}/logging.properties",
                    "-Djava.rmi.server.hostname=127.0.0.1", "-Dsun.rmi.dgc.client.gcInterval=3600000",
                    "-Dsun.rmi.dgc.server.gcInterval=3600000",
                    "-Djavax.net.debug=all", "-Dsun.security.krb5.debug=true", "-Dsun.security.jgss.debug=true",
                    "-Dsun.security.spnego.debug=true", "-Dsun.security.nativegss.debug=true", "-Dntlm.debug=true",
                    "-Dsun.net.httpserver.debug=true", "-Djaxp.debug=1", "-Dcom.sun.sdp.debug=true",
                    "-Dstackwalk.debug=true", "-Dsun.io.serialization.extendedDebugInfo=true"]),
    # Where two options set one flag the later wins; both are judged.
    ("heap, stack and memory", ["-Xmx2g", "-XX:NewRatio=2", "-Xms64m", "-Xmn32m", "-Xss2m",
                                "-XX:ThreadStackSize=2048", "-XX:MaxHeapSize=512m", "-XX:InitialHeapSize=64m",
                                "-XX:MinHeapSize=16m", "-XX:NewSize=16m", "-XX:MaxNewSize=128m", "-XX:SurvivorRatio=6",
                                "-XX:InitialSurvivorRatio=8", "-XX:MinSurvivorRatio=3", "-XX:TargetSurvivorRatio=50",
                                "-XX:MaxTenuringThreshold=10", "-XX:PretenureSizeThreshold=1m",
                                "-XX:MinHeapFreeRatio=20", "-XX:MaxHeapFreeRatio=60", "-XX:MetaspaceSize=64m",
                                "-XX:MaxMetaspaceSize=256m", "-XX:CompressedClassSpaceSize=256m",
                                "-XX:MaxDirectMemorySize=256m", "-XX:+UseCompressedOops",
                                "-XX:+UseCompressedClassPointers", on("-XX:+UseCompactObjectHeaders", since=24),
                                "-XX:+UseTLAB", "-XX:+ResizeTLAB", "-XX:TLABSize=64k", "-XX:MinTLABSize=4k",
                                "-XX:+ZeroTLAB", "-XX:-ResizePLAB", "-XX:YoungPLABSize=4096",
                                "-XX:MinMetaspaceFreeRatio=30", "-XX:StringTableSize=100003",
                                "-XX:SoftRefLRUPolicyMSPerMB=500", "-XX:MaxRAMPercentage=50",
                                "-XX:InitialRAMPercentage=12.5", "-XX:MinRAMPercentage=25", "-XX:MaxRAM=4g",
                                "-XX:+AlwaysPreTouch", "-XX:+UseLargePages", "-XX:LargePageSizeInBytes=2m",
                                "-XX:+UseTransparentHugePages", "-XX:+UseNUMA"]),
    ("G1 and its tuning", ["-XX:+UseG1GC", "-XX:MaxGCPauseMillis=100", "-XX:G1HeapRegionSize=4m",
                           "-XX:G1ReservePercent=15", "-XX:+UnlockExperimentalVMOptions", "-XX:G1NewSizePercent=10",
                           "-XX:G1MaxNewSizePercent=50", "-XX:G1MixedGCCountTarget=8", "-XX:G1HeapWastePercent=5",
                           "-XX:-G1UseAdaptiveIHOP", "-XX:InitiatingHeapOccupancyPercent=40",
                           "-XX:G1PeriodicGCInterval=60000", "-XX:+ParallelRefProcEnabled",
                           "-XX:+UseStringDeduplication", "-XX:ParallelGCThreads=2", "-XX:ConcGCThreads=1",
                           "-XX:+UseDynamicNumberOfGCThreads", "-XX:SoftMaxHeapSize=256m",
                           "-XX:+DisableExplicitGC", "-XX:+ExplicitGCInvokesConcurrent",
                           "-XX:G1ConcRefinementThreads=2", "-XX:G1OldCSetRegionThresholdPercent=10",
                           "-XX:G1ConcMarkStepDurationMillis=5.5", "-XX:-G1UseReferencePrecleaning",
                           "-XX:GCPauseIntervalMillis=500", "-XX:MarkStackSize=4m"]),
    # As tuning guides print it, 17 and 25 both know every flag of it.
    ("a widely copied G1 set", ["-XX:+UseG1GC", "-XX:+ParallelRefProcEnabled", "-XX:MaxGCPauseMillis=200",
                                "-XX:+UnlockExperimentalVMOptions", "-XX:+DisableExplicitGC", "-XX:+AlwaysPreTouch",
                                "-XX:G1NewSizePercent=30", "-XX:G1MaxNewSizePercent=40", "-XX:G1HeapRegionSize=8M",
                                "-XX:G1ReservePercent=20", "-XX:G1HeapWastePercent=5", "-XX:G1MixedGCCountTarget=4",
                                "-XX:InitiatingHeapOccupancyPercent=15", "-XX:G1MixedGCLiveThresholdPercent=90",
                                "-XX:G1RSetUpdatingPauseTimePercent=5", "-XX:SurvivorRatio=32",
                                "-XX:+PerfDisableSharedMem", "-XX:MaxTenuringThreshold=1"]),
    ("the parallel collector", ["-XX:+UseParallelGC", "-XX:+UseAdaptiveSizePolicy", "-XX:GCTimeRatio=19",
                                "-XX:ParallelGCThreads=2", "-XX:+UseGCOverheadLimit", "-XX:GCTimeLimit=90",
                                "-XX:YoungGenerationSizeIncrement=20", "-XX:-ParallelRefProcBalancingEnabled",
                                "-XX:ParGCArrayScanChunk=60"]),
    ("the serial collector", ["-XX:+UseSerialGC", "-XX:MarkSweepDeadRatio=5"]),
    ("ZGC", ["-XX:+UseZGC", "-XX:+ZUncommit", "-XX:ZUncommitDelay=300", "-XX:ZCollectionInterval=5",
             on("-XX:+ZGenerational", since=21), "-XX:ZAllocationSpikeTolerance=2.5", "-XX:-ZProactive"]),
    ("Shenandoah, each heuristic", ["-XX:+UseShenandoahGC", "-XX:ShenandoahGCHeuristics=static",
                                    "-XX:ShenandoahGCHeuristics=compact", "-XX:ShenandoahGCHeuristics=adaptive",
                                    "-XX:+UnlockExperimentalVMOptions", "-XX:ShenandoahGuaranteedGCInterval=60000",
                                    "-XX:+ShenandoahUncommit", "-XX:ShenandoahEvacWaste=1.5"]),
    ("the collector that never collects", ["-XX:+UnlockExperimentalVMOptions", "-XX:+UseEpsilonGC",
                                           "-XX:EpsilonMaxTLABSize=2m", "-XX:-EpsilonElasticTLAB"]),
    ("collectors of older releases", [on("-XX:+UseParallelOldGC", until=14), on("-XX:+UseConcMarkSweepGC", until=13),
                                      on("-XX:CMSInitiatingOccupancyFraction=70", until=13),
                                      on("-XX:+UseCMSInitiatingOccupancyOnly", until=13)]),
    # -Xlog:disable first: it turns off what came before it.
    ("the collector's, safepoint and OS logs",
     ["-Xlog:disable", "-verbose:gc", "-Xlog:gc", "-Xlog:gc*:file=gc.log:uptime,tid:filecount=2,filesize=1m",
      "-Xlog:gc+heap=trace,gc+phases=debug:file=heap.log", "-Xlog:safepoint=debug:file=safepoint.log:none",
      "-Xlog:os,os+container=debug:file=os.log", "-Xlog:all=warning:stdout", "-Xloggc:old-gc.log",
      "-XX:+PrintGC", "-XX:+PrintGCDetails", "-Xlog:async"]),
    ("the compiler", ["-XX:ReservedCodeCacheSize=128m", "-XX:TieredStopAtLevel=1", "-XX:CICompilerCount=2",
                      "-XX:-OmitStackTraceInFastThrow"]),
    ("the compiler's thresholds and inlining", ["-XX:Tier3InvocationThreshold=100", "-XX:Tier4CompileThreshold=10000",
                                                "-XX:Tier3BackEdgeThreshold=50000", "-XX:CompileThresholdScaling=0.5",
                                                "-XX:MaxInlineSize=50", "-XX:FreqInlineSize=400",
                                                "-XX:InlineSmallCode=3000", "-XX:MaxInlineLevel=12",
                                                "-XX:C1MaxInlineSize=40", "-XX:MaxTrivialSize=8",
                                                "-XX:LiveNodeCountInliningCutoff=30000", "-XX:Tier3LoadFeedback=4"]),
    ("the compiler without tiers", ["-XX:-TieredCompilation", "-XX:CompileThreshold=5000",
                                    "-XX:OnStackReplacePercentage=140", "-XX:InterpreterProfilePercentage=33"]),
    # Each runs the same bytecode, interpreted or compiled sooner.
    ("the interpreter alone", ["-Xint"]),
    ("each method compiled at its first call", ["-Xcomp"]),
    ("compiled in the foreground", ["-Xbatch", "-Xmixed"]),
    # -server and -showversion are the java launcher's, which reads only its own variable.
    ("switches", [on("-server", sources=[COMMAND_LINE, "JDK_JAVA_OPTIONS"]),
                  on("-showversion", sources=[COMMAND_LINE, "JDK_JAVA_OPTIONS"]), "-Xrs", "--enable-preview",
                  "-XX:+DisableAttachMechanism", "-XX:+ExitOnOutOfMemoryError", "-XX:-UsePerfData",
                  "-XX:+PerfDisableSharedMem", "-ea", "-ea:vrelrt.loader...", "-da:vrelrt.loader.Boot",
                  "-enableassertions", "-disableassertions:vrelrt...", "-esa", "-dsa", "-enablesystemassertions",
                  "-disablesystemassertions", "-XX:ActiveProcessorCount=2", "-XX:-UseContainerSupport",
                  "-Xshare:auto", "-Xshare:off"]),
    # A linked runtime has a class data archive only where jlink --generate-cds-archive made one.
    ("the runtime's class data archive required",
     [on("-Xshare:on", sources=list(OPTION_VARIABLES) + [COMMAND_LINE])]),
]

FIXTURE = {}


def options_of(group_options, release=None, source=None):
    """The options of a group that a release has and a source can carry (all of them when not given)."""
    chosen = []
    for entry in group_options:
        option, since, until, sources = entry if isinstance(entry, tuple) else on(entry)
        if (release is None or since <= release <= until) and (source is None or source in sources):
            chosen.append(option)
    return chosen


def setUpModule():
    shipment = guard_env.Shipment(CONFIG["jars"] / "sample-app.jar")
    (shipment.folder / "logging.properties").write_text(".level=ALL\nhandlers=java.util.logging.ConsoleHandler\n"
                                                        "java.util.logging.ConsoleHandler.level=ALL\n")
    FIXTURE.update(shipment=shipment, runtimes=installed_runtimes(),
                   judge=guard_env.OptionJudge(shipment.folder / "judge"))


def tearDownModule():
    FIXTURE["shipment"].cleanup()


def application_output(stdout):
    """Standard output without the runtime's log lines, which carry times."""
    return b"".join(line for line in stdout.splitlines(keepends=True) if not line.startswith(b"["))


def linked_runtime(java, folder, options):
    """A runtime linked from java's JDK with the options as its own, in folder."""
    image = folder / "jre"
    subprocess.run([str(Path(java).with_name("jlink")), "--add-modules", MODULES, "--output", str(image),
                    "--strip-debug", "--no-header-files", "--no-man-pages", "--add-options=" + " ".join(options)],
                   check=True, capture_output=True, timeout=300)
    return str(image / "bin" / "java")


def given_options(group_options, release, source):
    folder = FIXTURE["shipment"].folder
    return tuple(option.format(fixture=folder) for option in options_of(group_options, release, source))


def run_plain(case):
    """The plain jar with the options on the command line."""
    release, given = case
    shipment = FIXTURE["shipment"]
    return subprocess.run([FIXTURE["runtimes"][release], *LAUNCHER_JVM_OPTIONS, *given, "-jar", str(shipment.jar)],
                          capture_output=True, env=guard_env.common.clean_env(), cwd=shipment.case_folder(),
                          timeout=180)


def run_packed(case):
    """The archive with the options from the source."""
    release, given, source = case
    shipment = FIXTURE["shipment"]
    java = FIXTURE["runtimes"][release]
    folder = shipment.case_folder()
    if source == COMMAND_LINE:
        return shipment.run(folder, jvm=given, java=java)
    if source == JLINK:
        try:
            return shipment.run(folder, java=linked_runtime(java, folder, given))
        finally:
            shutil.rmtree(folder / "jre", ignore_errors=True)
    return shipment.run(folder, env={source: " ".join(given)}, java=java)


class RunsAsWithout(unittest.TestCase):
    def test_every_admitted_row_and_kind_has_an_everyday_option(self):
        options = [option.format(fixture="/x") for _, group_options in EVERYDAY for option in options_of(group_options)]
        admitted_by = {name for names in FIXTURE["judge"].admitting(options).values() for name in names}
        for row in FIXTURE["judge"].rows():
            with self.subTest(row):
                self.assertIn(row, admitted_by, "no everyday option for the admitted row or kind")

    def test_the_table_admits_each_everyday_option(self):
        # The options of releases not installed here meet the table only this way.
        options = [option.format(fixture="/x") for _, group_options in EVERYDAY for option in options_of(group_options)]
        for option, refusal in FIXTURE["judge"](options).items():
            with self.subTest(option):
                self.assertIsNone(refusal)

    def test_each_group_on_each_release_through_each_source(self):
        cases = [(name, release, given_options(group_options, release, source), source)
                 for name, group_options in EVERYDAY for release in FIXTURE["runtimes"] for source in SOURCES
                 if options_of(group_options, release, source)]
        plain_cases = sorted({(release, given) for _, release, given, _ in cases})
        plain = dict(zip(plain_cases, guard_env.in_parallel(run_plain, plain_cases)))
        results = guard_env.in_parallel(lambda case: run_packed(case[1:]), cases)
        for (name, release, given, source), packed in zip(cases, results):
            with self.subTest(name, release=release, source=source):
                expected = plain[(release, given)]
                self.assertEqual(expected.returncode, 0, expected.stderr)
                self.assertEqual(packed.returncode, 0, packed.stderr)
                self.assertEqual(application_output(packed.stdout), application_output(expected.stdout))
                self.assertIn(b"sample app started", packed.stdout)
                # Nothing of the loader's: what the runtime prints itself (-showversion) as it prints it plain.
                self.assertEqual(guard_env.loader_lines(packed), guard_env.loader_lines(expected))


if __name__ == "__main__":
    run_suite(__doc__)
