#!/usr/bin/env python3
"""test_check_image.py EXE: check_image.py must pass the built exe and the
committed manifest, and catch each fault below when it is put into them."""
import os
import struct
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_image as ci  # noqa: E402

EXE = None
MANIFEST_FILE = os.path.join(HERE, '..', '..', 'exec', 'resources', 'launcher.manifest')


def failing(rows):
    return {name for name, got, want in rows if got != want}


class Header:
    """Field offsets of the exe under test, for the faults to poke at."""

    def __init__(self, data):
        pe = ci.PE(data)
        start = struct.unpack_from('<I', data, 0x3C)[0]
        self.characteristics = start + 22
        self.timestamp = start + 8
        self.symbol_table = start + 12
        opt = start + 24
        self.minor_os = opt + 42
        self.subsystem = opt + 68
        self.dll_characteristics = opt + 70
        self.stack_commit = opt + 76
        self.export_dir = opt + 96
        self.pe = pe
        pe.resources()


def poke(fmt, where, value=None, op=None):
    def fault(data, h):
        at = getattr(h, where) if isinstance(where, str) else where(h)
        old = struct.unpack_from(fmt, data, at)[0]
        struct.pack_into(fmt, data, at, op(old) if op else value)
    return fault


def replace(old, new):
    assert len(old) == len(new)

    def fault(data, h):
        assert old in data
        data[:] = data.replace(old, new)
    return fault


def append(data, h):
    data += bytes(16)


EPOCH = 1700000000

# (fault, how it is made, the row that must fail)
EXE_FAULTS = [
    ('large address aware', poke('<H', 'characteristics', op=lambda v: v | 0x20), 'file characteristics'),
    ('relocations stripped', poke('<H', 'characteristics', op=lambda v: v | 0x01), 'file characteristics'),
    ('marked a DLL', poke('<H', 'characteristics', op=lambda v: v | 0x2000), 'file characteristics'),
    ('no time stamp', poke('<I', 'timestamp', 0), 'time stamp'),
    ('another time stamp', poke('<I', 'timestamp', EPOCH + 1), 'time stamp'),
    ('COFF symbol table', poke('<I', 'symbol_table', 0x400), 'no COFF symbol table'),
    ('console subsystem', poke('<H', 'subsystem', 3), 'subsystem (Windows GUI)'),
    ('Vista as minimum', poke('<H', 'minor_os', 0), 'operating system version'),
    ('high entropy VA', poke('<H', 'dll_characteristics', op=lambda v: v | 0x20), 'DLL characteristics (dynamic base, NX, terminal server aware)'),
    ('control flow guard', poke('<H', 'dll_characteristics', op=lambda v: v | 0x4000), 'DLL characteristics (dynamic base, NX, terminal server aware)'),
    ('not terminal server aware', poke('<H', 'dll_characteristics', op=lambda v: v & ~0x8000), 'DLL characteristics (dynamic base, NX, terminal server aware)'),
    ('stack commit', poke('<I', 'stack_commit', 8192), 'stack reserve, commit'),
    ('export directory', poke('<I', 'export_dir', 0x1000), 'no export directory'),
    ('header edited, checksum not', poke('<H', 'characteristics', op=lambda v: v | 0x04), 'checksum'),
    ('data after the last section', append, 'file ends with the last section'),
    ('grown past 128.5 KiB of code and data', lambda data, h: data.extend(bytes(ci.MAX_BYTES_OUTSIDE_ICON)),
     'at most 128.5 KiB outside the icon image'),
    ('German resource', poke('<I', lambda h: h.pe.language_entries[0], 1031), 'resources (type, id, language, code page, size)'),
    ('manifest asks for less', replace(b'level="highestAvailable"', b'level="asInvoker"       '), 'manifest elements, attributes and order'),
    ('icon group points elsewhere', replace(ci.ICON_GROUP, ci.ICON_GROUP[:-2] + b'\x04\x00'), 'icon group directory'),
]


def manifest_fault(transform):
    def run(raw):
        return transform(raw.decode('utf-8')).encode('utf-8')
    return run


def keep_size(text):
    """Pads or trims trailing newlines so a fault shows in its own row, not
    only as a wrong size."""
    body = text.rstrip('\r\n')
    return body + ' ' * (ci.MANIFEST_SIZE - len(body.encode('utf-8')))


MANIFEST_FAULTS = [
    ('byte order mark', lambda raw: b'\xef\xbb\xbf' + raw[:-2], 'manifest has no byte order mark'),
    ('Unix line endings', lambda raw: raw.replace(b'\r\n', b'\n'), 'manifest size'),
    ('not standalone', manifest_fault(lambda t: keep_size(t.replace('standalone="yes"', 'standalone="no"'))),
     'manifest declaration'),
    ('no declaration', manifest_fault(lambda t: keep_size(t.split('\n', 1)[1])),
     'manifest starts with its XML declaration'),
    ('compatibility section', manifest_fault(lambda t: t.replace(
        '</assembly>', '<compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1"/></assembly>')),
     'manifest elements, attributes and order'),
    ('dependency', manifest_fault(lambda t: keep_size(t.replace('<description>', '<dependency/><description>'))),
     'manifest elements, attributes and order'),
    ('description before identity', manifest_fault(lambda t: keep_size(
        t.replace('<description>Microsoft.Windows</description>', '').replace(
            '<assemblyIdentity', '<description>Microsoft.Windows</description><assemblyIdentity'))),
     'manifest elements, attributes and order'),
    ('trustInfo in asm.v1', manifest_fault(lambda t: keep_size(
        t.replace(' xmlns="urn:schemas-microsoft-com:asm.v3"', ''))),
     'manifest elements, attributes and order'),
    ('UI access', manifest_fault(lambda t: keep_size(t.replace('uiAccess="false"', 'uiAccess="true"'))),
     'manifest elements, attributes and order'),
    ('64-bit identity', manifest_fault(lambda t: keep_size(t.replace('"x86"', '"amd64"'))),
     'manifest elements, attributes and order'),
    ('comment', manifest_fault(lambda t: keep_size(t.replace('<security>', '<security><!--x-->'))),
     'manifest elements, attributes and order'),
    ('not XML', lambda raw: raw.replace(b'</assembly>', b'</assembl>?'), 'manifest parses as UTF-8 XML'),
]


def set_alpha(value):
    def fault(dib):
        dib = bytearray(dib)
        dib[40 + 3:40 + ci.ICON_PIXELS:4] = bytes([value]) * (ci.ICON_PIXELS // 4)
        return bytes(dib)
    return fault


ICON_FAULTS = [
    ('mask bit set', lambda dib: dib[:-1] + b'\x01', 'icon mask is all zero'),
    ('height without the mask', lambda dib: dib[:8] + struct.pack('<i', 256) + dib[12:], 'icon bitmap header'),
    ('no alpha', set_alpha(255), 'icon alpha is not all opaque'),
    ('invisible', set_alpha(0), 'icon alpha is not all transparent'),
]


class CheckImage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(EXE, 'rb') as f:
            cls.exe = f.read()
        with open(MANIFEST_FILE, 'rb') as f:
            cls.manifest = f.read()
        resources, _ = ci.PE(cls.exe).resources()
        cls.dib = next(r[4] for r in resources if r[0] == ci.RT_ICON)
        cls.epoch = ci.PE(cls.exe).timestamp

    def test_built_exe_and_committed_manifest_pass(self):
        self.assertEqual(failing(ci.check(self.exe, self.epoch)), set())
        self.assertEqual(failing(ci.manifest_rows(self.manifest)), set())

    def test_exe_faults(self):
        for name, fault, row in EXE_FAULTS:
            with self.subTest(name):
                data = bytearray(self.exe)
                fault(data, Header(self.exe))
                self.assertIn(row, failing(ci.check(bytes(data), self.epoch)))

    def test_manifest_faults(self):
        for name, fault, row in MANIFEST_FAULTS:
            with self.subTest(name):
                self.assertIn(row, failing(ci.manifest_rows(fault(self.manifest))))

    def test_icon_faults(self):
        for name, fault, row in ICON_FAULTS:
            with self.subTest(name):
                self.assertIn(row, failing(ci.icon_rows(fault(self.dib))))

    def test_password(self):
        # The manifest's description is in the exe as ASCII; the UTF-16LE
        # copy is planted in a run of zero padding.
        planted = bytearray(self.exe)
        at = planted.rfind(bytes(64))
        planted[at:at + 30] = 'Lemon-Tart-42!'.encode('utf-16-le') + b'\0\0'
        cases = [
            ('absent', self.exe, 'Qv7-not-in-the-exe', set()),
            ('ASCII copy', self.exe, 'Microsoft.Windows', {'password absent as ASCII / UTF-8'}),
            ('UTF-16LE copy', bytes(planted), 'Lemon-Tart-42!', {'password absent as UTF-16LE'}),
        ]
        for name, data, password, rows in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                key_file = os.path.join(tmp, 'key.txt')
                with open(key_file, 'w', encoding='utf-8') as f:
                    f.write(f'line 1\nline 2\nline 3\n{password}\n')
                got = failing(ci.password_rows(data, ci.read_password(key_file)))
                self.assertEqual(got, rows)


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit('usage: test_check_image.py EXE')
    EXE = sys.argv.pop(1)
    unittest.main()
