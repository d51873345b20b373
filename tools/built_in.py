"""What every launcher has built in and shares with the packer, the loader
and the tests, read from its one home, facts.txt: the archive's name, the
runtime's executable and its options, the options a vendor's runtime carries
as its own, the option variables a runtime reads, and the settings record's
marker, layout version and capacities; the name of the shipment folder's
list of what the packer wrote there.

Importing it reads that file; a line not of the form NAME TYPE VALUE...
fails loudly here rather than being passed over.
"""
import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[1]
FACTS_FILE = ROOT / "facts.txt"


def read_facts(path=FACTS_FILE):
    """{name: value}: text a str, words a tuple of them, number an int, bytes bytes."""
    facts = {}
    for number, line in enumerate(path.read_text().splitlines(), 1):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if len(words) < 3 or words[1] not in ("text", "words", "number", "bytes"):
            raise RuntimeError("%s:%d: not NAME TYPE VALUE...: %s" % (path, number, line))
        name, kind, values = words[0], words[1], words[2:]
        if kind == "text":
            facts[name] = values[0]
        elif kind == "words":
            facts[name] = tuple(values)
        elif kind == "number":
            facts[name] = int(values[0])
        else:
            facts[name] = bytes(int(value, 16) for value in values)
    return facts


FACTS = read_facts()
ARCHIVE_NAME = FACTS["archive.name"]
# Entry 0 stands for the launcher, entry 1 is the runtime, as the launcher names it (relative, no extension).
JAVA = FACTS["runtime"]
# The options before "-jar": what the launcher sets in every runtime.
RUNTIME_OPTIONS = list(FACTS["runtime.options"])
# The options a vendor's runtime carries as its own (jlink --add-options), which the launcher cannot pass.
RUNTIME_IMAGE_OPTIONS = list(FACTS["runtime.image.options"])
# The runtime's arguments, "-jar" and the archive's name among them.
RUNTIME_ARGS = RUNTIME_OPTIONS + ["-jar", ARCHIVE_NAME]
LAUNCH_ARGS = ["-", JAVA] + RUNTIME_ARGS
# The command line the runtime receives: no entry needs quoting.
COMMAND_LINE = " ".join(LAUNCH_ARGS[1:])
# The variables a Java runtime takes options from.
OPTION_VARIABLES = FACTS["option.variables"]
# The settings record: its marker, layout version, and each field's capacity in the record's order.
RECORD_MARKER = FACTS["record.marker"]
RECORD_VERSION = FACTS["record.version"]
RECORD_FIELDS = ("md5", "sha1", "algorithm", "keysize", "ivsize", "password")
RECORD_CAPACITIES = tuple(FACTS["record." + field] for field in RECORD_FIELDS)
# The shipment folder's list of what vrel-pack.jar wrote there.
SHIPMENT_LIST = FACTS["shipment.list"]
# The packer's version, which the Maven plugin's POM and the projects using it name.
PACKER_VERSION = FACTS["packer.version"]
