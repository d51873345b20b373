"""What every launcher runs, read from its one home, exec/built_in.cpp and
exec/built_in.hpp, for the scripts and tests written in Python: the archive's
name, the runtime's executable and its arguments. The option variables a
runtime reads come from the loader's guard, which judges them.

Importing it parses those sources; a source that no longer has the expected
shape fails loudly here rather than leaving a stale copy somewhere else.
"""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[1]
_HEADER = ROOT / "exec" / "built_in.hpp"
_SOURCE = ROOT / "exec" / "built_in.cpp"
_GUARD = ROOT / "java" / "loader" / "src" / "vrelrt" / "loader" / "guard" / "RuntimeGuard.java"


def _unescape(literal):
    return re.sub(r"\\(.)", r"\1", literal)


def _archive_name():
    match = re.search(r'kArchiveName\s*=\s*"((?:[^"\\]|\\.)*)"', _HEADER.read_text())
    if not match:
        raise RuntimeError("%s: no kArchiveName" % _HEADER)
    return _unescape(match.group(1))


def _launch_args(archive_name):
    match = re.search(r"launchArgs\s*=\s*\{(.*?)\};", _SOURCE.read_text(), re.S)
    if not match:
        raise RuntimeError("%s: no launchArgs" % _SOURCE)
    args = []
    for literal, name in re.findall(r'"((?:[^"\\]|\\.)*)"|(std::string\(kArchiveName\))', match.group(1)):
        args.append(archive_name if name else _unescape(literal))
    return args


def _option_variables():
    match = re.search(r"OPTION_VARIABLES\s*=\s*\{(.*?)\};", _GUARD.read_text(), re.S)
    if not match:
        raise RuntimeError("%s: no OPTION_VARIABLES" % _GUARD)
    return tuple(re.findall(r'"([^"]*)"', match.group(1)))


ARCHIVE_NAME = _archive_name()
LAUNCH_ARGS = _launch_args(ARCHIVE_NAME)
# Entry 1 is the runtime, as the launcher names it (relative, no extension).
JAVA = LAUNCH_ARGS[1]
# Its arguments, "-jar" and the archive's name among them.
RUNTIME_ARGS = LAUNCH_ARGS[2:]
# The options before "-jar": what the launcher sets in every runtime.
RUNTIME_OPTIONS = RUNTIME_ARGS[:RUNTIME_ARGS.index("-jar")]
# The command line the runtime receives: no entry needs quoting.
COMMAND_LINE = " ".join(LAUNCH_ARGS[1:])
# The variables a Java runtime takes options from.
OPTION_VARIABLES = _option_variables()
