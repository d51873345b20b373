"""The real launcher under Wine, with the stand-in runtime."""
import os
import unittest

from wine_env import (ARCHIVE, BUILT_IN_COMMAND_LINE, WINDOWS, Shipment, WineTestCase, key_block, message, probe, report,
                      windows_path, wine)


class HappyPath(WineTestCase):
    def test_child_gets_command_line_block_window_and_streams(self):
        shipment = Shipment(self.folder)
        status, out, err = shipment.run(args=["--ignored", "a b"], env={"LAUNCHER_TEST_MARK": "here", "FAKE_JAVA_STDERR": "1"})
        self.assertEqual(status, 0, err)
        child = report(out)
        self.assertEqual(child["cmdline"], BUILT_IN_COMMAND_LINE)
        self.assertEqual(len(child["cmdline"]), 89)
        self.assertEqual(bytes.fromhex(child["stdin"]), key_block())
        self.assertEqual(child["stdin-end"], "eof")
        self.assertEqual(child["startup-flags"], "0x101")  # STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW
        self.assertEqual(child["show-window"], "0")        # SW_HIDE
        self.assertIn("LAUNCHER_TEST_MARK=here", child["env"])
        self.assertTrue(any(e.lower().startswith("systemroot=") for e in child["env"]))
        self.assertIn(b"fake-java: standard error", err)
        self.assertNotIn(b"panic", err)

    def test_child_error_mode(self):
        child = report(Shipment(self.folder).run()[1])
        # Windows hands the error mode down to the child; Wine keeps it per process.
        if probe("errormode") == "inherited":
            self.assertEqual(child["error-mode"], "0x8003")
        else:
            self.assertEqual(child["error-mode"], "0x0")

    def test_child_that_never_reads_or_closes_its_input(self):
        for mode in ("noread", "closein"):
            with self.subTest(mode=mode):
                folder = self.folder / mode
                folder.mkdir()
                status, _, err = Shipment(folder).run(env={"FAKE_JAVA_MODE": mode})
                self.assertEqual(status, 0, err)

    def test_another_working_directory(self):
        elsewhere = self.folder / "elsewhere"
        elsewhere.mkdir()
        shipment_folder = self.folder / "app"
        shipment_folder.mkdir()
        shipment = Shipment(shipment_folder)
        # Archive and runtime are looked up in the working directory, not beside the exe.
        self.assertFails(shipment.run(cwd=elsewhere),
                         "open %s: %s" % (windows_path(elsewhere / ARCHIVE), message(2)))
        work = self.folder / "work"
        work.mkdir()
        Shipment(work)
        status, out, err = shipment.run(cwd=work)
        self.assertEqual(status, 0, err)
        self.assertEqual(report(out)["cmdline"], BUILT_IN_COMMAND_LINE)


class ConsoleLessParent(WineTestCase):
    """Started by a program without a console, as from the desktop."""

    def start_detached(self, shipment, out, env=None):
        status, printed, err = wine([WINDOWS / "platform_probe.exe", "detached", windows_path(shipment.launcher),
                                     out], cwd=shipment.folder, env=env)
        self.assertEqual(status, 0, err)
        return int(printed)

    def test_with_standard_handles_to_a_file(self):
        shipment = Shipment(self.folder)
        self.assertEqual(self.start_detached(shipment, windows_path(self.folder / "out.txt")), 0)
        self.assertEqual(report((self.folder / "out.txt").read_bytes())["cmdline"], BUILT_IN_COMMAND_LINE)
        self.assertEqual(self.start_detached(shipment, windows_path(self.folder / "out.txt"),
                                             env={"FAKE_JAVA_EXIT": "1"}), 2)
        self.assertIn(b"panic: exit status 1\n", (self.folder / "out.txt").read_bytes())

    def test_without_any_standard_handle(self):
        shipment = Shipment(self.folder)
        mark = self.folder / "ran"
        self.assertEqual(self.start_detached(shipment, "-", env={"FAKE_JAVA_TOUCH": windows_path(mark)}), 0)
        self.assertTrue(mark.exists())


class ChildExit(WineTestCase):
    def test_exit_codes(self):
        for code, text in ((1, "exit status 1"), (65536, "exit status 0x10000"),
                           (3221225477, "exit status 0xc0000005")):
            with self.subTest(code=code):
                folder = self.folder / str(code)
                folder.mkdir()
                self.assertFails(Shipment(folder).run(env={"FAKE_JAVA_EXIT": str(code)}), text)


class Resolution(WineTestCase):
    MISSING = 'exec: "jre\\\\bin\\\\java": file does not exist'

    def module(self, result):
        status, out, err = result
        self.assertEqual(status, 0, err)
        return os.path.basename(report(out)["module"].replace("\\", "/")).lower()

    def test_no_runtime(self):
        self.assertFails(Shipment(self.folder, java=()).run(), self.MISSING)

    def test_bare_name_never_taken(self):
        self.assertFails(Shipment(self.folder, java=("java",)).run(), self.MISSING)

    def test_pathext_orders_and_forms(self):
        cases = (
            (".COM;.EXE", "java.com"),
            (".EXE;.COM", "java.exe"),
            ("EXE;COM", "java.exe"),
            (";;.Exe;;", "java.exe"),
        )
        for pathext, expected in cases:
            with self.subTest(pathext=pathext):
                folder = self.folder / pathext.replace(";", "_").replace(".", "d")
                folder.mkdir()
                shipment = Shipment(folder, java=("java.com", "java.exe"))
                self.assertEqual(self.module(shipment.run_in_cmd(pathext)), expected)
        both = self.folder / "default"
        both.mkdir()
        self.assertEqual(self.module(Shipment(both, java=("java.com", "java.exe")).run()), "java.com")

    def test_empty_extension_list_tries_the_bare_name(self):
        self.assertFails(Shipment(self.folder, java=()).run_in_cmd(";"),
                         'exec: "jre\\\\bin\\\\java": CreateFile jre\\bin\\java: ' + message(2))

    def test_directory_named_java_exe_is_passed_over(self):
        shipment = Shipment(self.folder, java=())
        (shipment.bin / "java.exe").mkdir()
        self.assertFails(shipment.run(), self.MISSING)

    def test_text_file_named_java_exe_fails_in_the_creation(self):
        shipment = Shipment(self.folder, java=())
        (shipment.bin / "java.exe").write_text("not a program\n")
        expected = probe("spawn", windows_path(shipment.bin / "java.exe"))
        self.assertFails(shipment.run(), "fork/exec jre\\bin\\java.exe: " + expected)


if __name__ == "__main__":
    unittest.main()
