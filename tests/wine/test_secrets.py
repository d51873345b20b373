"""No key field leaves the real launcher by any way but the child's standard
input: not in its own output on any path, not in the child's command line,
module name or environment."""
import unittest

from wine_env import ARCHIVE, SAMPLE_KEY, Shipment, WineTestCase, key_block, report


def secrets():
    """The key fields worth hiding: the algorithm and the password (the two
    sizes are plain numbers that turn up anywhere)."""
    lines = SAMPLE_KEY.read_bytes().replace(b"\r\n", b"\n").split(b"\n")
    return {"algorithm": lines[0].decode("utf-8"), "password": lines[3].decode("utf-8")}


def encodings(text):
    return (text.encode("utf-8"), text.encode("utf-16-le"))


def missing_archive(folder):
    return Shipment(folder, archive=None)


def wrong_archive(folder):
    shipment = Shipment(folder)
    (folder / ARCHIVE).write_bytes(b"some other archive")
    return shipment


def no_runtime(folder):
    return Shipment(folder, java=())


def text_as_runtime(folder):
    shipment = Shipment(folder, java=())
    (shipment.bin / "java.exe").write_text("not a program\n")
    return shipment


def complete(folder):
    return Shipment(folder)


# (name, shipment, environment, exit status, whether the child runs)
CASES = (
    ("missing archive", missing_archive, {}, 2, False),
    ("wrong archive", wrong_archive, {}, 2, False),
    ("no runtime", no_runtime, {}, 2, False),
    ("text file as java.exe", text_as_runtime, {}, 2, False),
    ("child exits with 1", complete, {"FAKE_JAVA_EXIT": "1"}, 2, True),
    ("child never reads, exits with 1", complete, {"FAKE_JAVA_MODE": "noread", "FAKE_JAVA_EXIT": "1"}, 2, True),
    ("child never reads", complete, {"FAKE_JAVA_MODE": "noread"}, 0, True),
    ("happy path", complete, {}, 0, True),
)


class NoKeyFieldOutside(WineTestCase):
    def test_every_path(self):
        hidden = secrets()
        for name, make, env, expected, child_runs in CASES:
            with self.subTest(path=name):
                folder = self.folder / name.replace(" ", "_").replace(".", "_")
                folder.mkdir()
                status, out, err = make(folder).run(env=env)
                self.assertEqual(status, expected)
                child = report(out)
                self.assertEqual("cmdline" in child, child_runs)

                # The stand-in runtime echoes what it read on standard input,
                # where the block belongs; that line, and only that line, may
                # hold it.
                own = b"\n".join(line for line in out.split(b"\n") if not line.startswith(b"stdin="))
                if child_runs and "stdin" in child:
                    self.assertTrue(bytes.fromhex(child["stdin"]) == key_block(), "the child's input is not the block")
                # assertFalse, not assertNotIn: a failure must not print the
                # text it found the field in.
                for field, value in hidden.items():
                    for encoded in encodings(value):
                        self.assertFalse(encoded in err, "%s in the launcher's standard error" % field)
                        self.assertFalse(encoded in own, "%s in the standard output" % field)
                    self.assertFalse(any(value in entry for entry in child["env"]),
                                     "%s in the child's environment" % field)
                    self.assertFalse(value in child.get("cmdline", ""), "%s in the child's command line" % field)
                    self.assertFalse(value in child.get("module", ""), "%s in the child's module name" % field)


if __name__ == "__main__":
    unittest.main()
