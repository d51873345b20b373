#!/usr/bin/env python3
"""The loader refuses a runtime set up to watch the application: a Java
agent that dumps every class it sees, a debugger transport, the attach
mechanism left on. Each is tried through the variables a runtime reads
options from and on the command line; a normal run must still pass.

    python3 tests/java/test_runtime_guard.py --jars OUT_DIR [--java JAVA]
"""

import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from java_env import (CONFIG, COMMITTED_KEY, LAUNCHER_JVM_OPTIONS, OPTION_VARIABLES, WATCHED,  # noqa: E402
                      clean_env, key_block, key_fields, pack, run_suite)

FIXTURE = {}

# Writes every class the runtime hands it into the directory named by its argument.
DUMP_AGENT = Path(__file__).resolve().parent / "dump_agent" / "DumpAgent.java"


def javac_path():
    java = Path(subprocess.run(["sh", "-c", 'command -v "$0"', CONFIG["java"]], capture_output=True,
                               text=True).stdout.strip()).resolve()
    return java.parent / "javac", java.parent / "jar"


def build_agent(tmp):
    javac, jar = javac_path()
    source = tmp / "agent"
    (source / "classes").mkdir(parents=True)
    subprocess.run([str(javac), "--release", "8", "-nowarn", "-d", str(source / "classes"), str(DUMP_AGENT)],
                   check=True, capture_output=True)
    (source / "manifest.txt").write_text("Premain-Class: DumpAgent\n")
    agent = tmp / "dump-agent.jar"
    subprocess.run([str(jar), "--create", "--file", str(agent), "--manifest", str(source / "manifest.txt"),
                    "-C", str(source / "classes"), "."], check=True)
    return agent


def run(jar, stdin=b"", jvm=LAUNCHER_JVM_OPTIONS, env=None):
    return subprocess.run([CONFIG["java"], *jvm, "-jar", str(jar)], input=stdin, capture_output=True,
                          env=clean_env(**(env or {})), timeout=120)


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-guard-")
    tmp = Path(FIXTURE["tmp"].name)
    archive = tmp / "sample.vrel"
    result = pack(CONFIG["jars"] / "sample-app.jar", COMMITTED_KEY, archive)
    if result.returncode != 0:
        raise RuntimeError("packing the sample failed: " + result.stderr.decode(errors="replace"))
    with zipfile.ZipFile(CONFIG["jars"] / "sample-app.jar") as app:
        classes = {n[:-len(".class")].replace("/", ".") for n in app.namelist() if n.endswith(".class")}
    block = key_block(key_fields(COMMITTED_KEY))
    FIXTURE.update(archive=archive, block=block, agent=build_agent(tmp), app_classes=classes,
                   good_stdout=run(archive, block).stdout)


def tearDownModule():
    FIXTURE["tmp"].cleanup()


class GuardTestCase(unittest.TestCase):
    def dump_dir(self):
        return Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))

    def assert_refused(self, result, fragment, hidden=()):
        """Exit 8 and the loader's one line; the runtime may have said what it picked up before it."""
        self.assertEqual(result.returncode, WATCHED, result.stderr)
        lines = [line for line in result.stderr.decode(errors="replace").splitlines()
                 if not line.startswith(("Picked up ", "NOTE: Picked up ", "WARNING: "))]
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertTrue(lines[0].startswith("refusing to run: "), lines[0])
        self.assertIn(fragment, lines[0])
        for value in hidden:
            self.assertNotIn(value, lines[0], "the message names the reason, not the variable's value")
        # A debugger transport announces itself on standard output, as does
        # the dump of a class archive in the runtime's log.
        stdout = [line for line in result.stdout.splitlines()
                  if not line.startswith(b"Listening for transport") and b"][cds]" not in line]
        self.assertEqual(stdout, [], "the application must not have started")


class RefusesAnAgent(GuardTestCase):
    def test_the_agent_dumps_a_plain_jar(self):
        # Without this the refusals below could pass with an agent that never ran.
        dump = self.dump_dir()
        result = run(CONFIG["jars"] / "sample-app.jar", jvm=LAUNCHER_JVM_OPTIONS + [f"-javaagent:{FIXTURE['agent']}={dump}"])
        self.assertEqual(result.returncode, 0, result.stderr)
        dumped = {p.name[:-len(".class")] for p in dump.iterdir()}
        self.assertTrue(FIXTURE["app_classes"] <= dumped, dumped)

    def test_agent_through_each_variable_and_the_command_line(self):
        cases = [(f"{variable}", {variable: "-javaagent:{agent}={dump}"}, [], f"{variable} loads a Java agent")
                 for variable in OPTION_VARIABLES]
        cases += [
            ("quoted in a variable", {"JAVA_TOOL_OPTIONS": '-Dx=1 "-java"agent:{agent}={dump}'}, [],
             "JAVA_TOOL_OPTIONS loads a Java agent"),
            ("command line", {}, ["-javaagent:{agent}={dump}"], "the runtime loads a Java agent"),
        ]
        for name, env, jvm, fragment in cases:
            with self.subTest(name):
                dump = self.dump_dir()
                fill = {"agent": FIXTURE["agent"], "dump": dump}
                env = {k: v.format(**fill) for k, v in env.items()}
                result = run(FIXTURE["archive"], FIXTURE["block"], LAUNCHER_JVM_OPTIONS + [o.format(**fill) for o in jvm],
                             env)
                self.assert_refused(result, fragment, [str(FIXTURE["agent"])])
                dumped = {p.name[:-len(".class")] for p in dump.iterdir()}
                self.assertTrue(dumped, "the agent ran")
                self.assertFalse(dumped & FIXTURE["app_classes"], "no class of the application reached the agent")


class RefusesOtherWatchers(GuardTestCase):
    def test_debugger_attach_and_hidden_options(self):
        jdwp = "-agentlib:jdwp=transport=dt_socket,server=y,suspend=n,address=127.0.0.1:0"
        # Remote management on a loopback port of the system's choosing, open to anyone on it.
        jmx = ("-Dcom.sun.management.jmxremote.port=0 -Dcom.sun.management.jmxremote.host=127.0.0.1 "
               "-Dcom.sun.management.jmxremote.authenticate=false -Dcom.sun.management.jmxremote.ssl=false")
        options_file = Path(FIXTURE["tmp"].name) / "vm.options"
        options_file.write_text("-Dharmless=1\n")
        without_guard = [o for o in LAUNCHER_JVM_OPTIONS if "DisableAttachMechanism" not in o]
        # A security manager whose policy grants all the loader needs except
        # a view of the start options, which could then carry any agent.
        no_view = Path(FIXTURE["tmp"].name) / "no-management.policy"
        no_view.write_text("grant {\n" + "".join(f"    permission {p};\n" for p in [
            'java.lang.RuntimePermission "*"', 'java.util.PropertyPermission "*", "read,write"',
            'java.io.FilePermission "<<ALL FILES>>", "read,write,execute,delete"',
            'java.lang.reflect.ReflectPermission "*"', 'java.security.SecurityPermission "*"',
            'java.net.NetPermission "*"']) + "};\n")
        cases = [(f"attach switched off by {variable}", {variable: "-XX:-DisableAttachMechanism"},
                  LAUNCHER_JVM_OPTIONS, f"{variable} switches the attach guard off") for variable in OPTION_VARIABLES]
        cases += [
            ("debugger from a variable", {"JAVA_TOOL_OPTIONS": jdwp}, LAUNCHER_JVM_OPTIONS,
             "JAVA_TOOL_OPTIONS starts a debugger transport"),
            # The Java agent again, through the runtime's native form of it.
            ("native agent from a variable", {"_JAVA_OPTIONS": "-agentlib:instrument={agent}={dump}"},
             LAUNCHER_JVM_OPTIONS, "_JAVA_OPTIONS loads a native agent"),
            ("options file from a variable", {"JDK_JAVA_OPTIONS": f"-XX:VMOptionsFile={options_file}"},
             LAUNCHER_JVM_OPTIONS, "JDK_JAVA_OPTIONS takes options from a file"),
            ("patched java.base from a variable", {"JDK_JAVA_OPTIONS": "--patch-module java.base={dump}"},
             LAUNCHER_JVM_OPTIONS, "JDK_JAVA_OPTIONS puts classes of its own"),
            ("boot class path from a variable", {"JAVA_TOOL_OPTIONS": "-Xbootclasspath/a:{dump}"},
             LAUNCHER_JVM_OPTIONS, "JAVA_TOOL_OPTIONS puts classes of its own"),
            ("remote management from a variable", {"JAVA_TOOL_OPTIONS": jmx},
             LAUNCHER_JVM_OPTIONS, "JAVA_TOOL_OPTIONS opens remote management"),
            ("patched java.base on the command line", {}, LAUNCHER_JVM_OPTIONS + ["--patch-module", "java.base={dump}"],
             "the runtime puts classes of its own"),
            ("debugger on the command line", {}, LAUNCHER_JVM_OPTIONS + [jdwp], "the runtime starts a debugger transport"),
            ("attach switched back off on the command line", {}, LAUNCHER_JVM_OPTIONS + ["-XX:-DisableAttachMechanism"],
             "attach mechanism is on"),
            ("started without the attach guard", {}, without_guard, "attach mechanism is on"),
            ("dynamic class archive from a variable", {"JAVA_TOOL_OPTIONS": "-XX:ArchiveClassesAtExit={dump}/dyn.jsa"},
             LAUNCHER_JVM_OPTIONS, "JAVA_TOOL_OPTIONS writes the loaded classes or the heap to a file"),
            ("dynamic class archive on the command line", {},
             LAUNCHER_JVM_OPTIONS + ["-XX:ArchiveClassesAtExit={dump}/dyn.jsa"],
             "the runtime writes the loaded classes or the heap to a file"),
            ("heap dump on running out of memory from a variable", {"_JAVA_OPTIONS": "-XX:+HeapDumpOnOutOfMemoryError"},
             LAUNCHER_JVM_OPTIONS, "_JAVA_OPTIONS writes the loaded classes or the heap to a file"),
            ("command on running out of memory from a variable",
             {"JDK_JAVA_OPTIONS": '"-XX:OnOutOfMemoryError=touch {dump}/ran"'},
             LAUNCHER_JVM_OPTIONS, "JDK_JAVA_OPTIONS runs a command on a crash"),
            ("command on a crash from a variable", {"JAVA_TOOL_OPTIONS": "'-XX:OnError=touch {dump}/ran'"},
             LAUNCHER_JVM_OPTIONS, "JAVA_TOOL_OPTIONS runs a command on a crash"),
            ("start options withheld by a security manager", {},
             LAUNCHER_JVM_OPTIONS + ["-Djava.security.manager", f"-Djava.security.policy=={no_view}"],
             "cannot read the runtime's start options"),
        ]
        for name, env, jvm, fragment in cases:
            with self.subTest(name):
                dump = self.dump_dir()
                env = {k: v.format(agent=FIXTURE["agent"], dump=dump) for k, v in env.items()}
                jvm = [o.format(agent=FIXTURE["agent"], dump=dump) for o in jvm]
                result = run(FIXTURE["archive"], FIXTURE["block"], jvm, env)
                self.assert_refused(result, fragment, list(env.values()))
                self.assertFalse({p.name[:-len(".class")] for p in dump.iterdir()} & FIXTURE["app_classes"])
                # The runtime writes its class archive at any exit, a refusal's
                # too; only the loader's and the runtime's classes may be in it.
                archived = (dump / "dyn.jsa").read_bytes() if (dump / "dyn.jsa").exists() else b""
                for app_class in FIXTURE["app_classes"]:
                    self.assertNotIn(app_class.replace(".", "/").encode(), archived)


class LetsAPlainRuntimeRun(GuardTestCase):
    def test_harmless_options_and_a_runtime_without_management(self):
        limited = LAUNCHER_JVM_OPTIONS + ["--limit-modules", "java.base"]
        cases = [
            ("no variables", {}, LAUNCHER_JVM_OPTIONS, 0),
            ("harmless options in every variable", {v: "-Dvrel.test=-javaagent -Xss2m" for v in OPTION_VARIABLES},
             LAUNCHER_JVM_OPTIONS, 0),
            ("runtime without java.management", {}, limited, 0),
            # The start options cannot be read there, the variables still are.
            ("agent variable, runtime without java.management", {"JAVA_TOOL_OPTIONS": "-javaagent:{agent}={dump}"},
             limited, WATCHED),
        ]
        for name, env, jvm, exit_code in cases:
            with self.subTest(name):
                fill = {"agent": FIXTURE["agent"], "dump": self.dump_dir()}
                result = run(FIXTURE["archive"], FIXTURE["block"], jvm, {k: v.format(**fill) for k, v in env.items()})
                if exit_code == WATCHED:
                    self.assert_refused(result, "JAVA_TOOL_OPTIONS loads a Java agent")
                    continue
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, FIXTURE["good_stdout"])


if __name__ == "__main__":
    run_suite(__doc__)
