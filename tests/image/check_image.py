#!/usr/bin/env python3
"""check_image.py [--epoch N] [--password-file KEYFILE] EXE

Reads the launcher exe as the Windows loader would and checks every header
field, the resources and the absence of anything else, one table row each.
The expected time stamp is --epoch, else $SOURCE_DATE_EPOCH; with neither it
only has to be set. Exits 1 naming each row that failed.
"""
import array
import os
import struct
import sys
from xml.dom import minidom, Node
from xml.parsers.expat import ExpatError

ASM_V1 = 'urn:schemas-microsoft-com:asm.v1'
ASM_V3 = 'urn:schemas-microsoft-com:asm.v3'
RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24
EN_US = 1033

ICON_PIXELS = 256 * 256 * 4
ICON_MASK = 32 * 512
ICON_SIZE = 40 + ICON_PIXELS + ICON_MASK
MANIFEST_SIZE = 562
# The launcher's own code and data, everything but the icon's pixels: 128
# KiB, and one step of the file's 512-byte alignment more for the filter of
# the option variables (exec/option_variables.cpp).
MAX_BYTES_OUTSIDE_ICON = 128 * 1024 + 512

# (type, id, language, code page, size) of every resource, in type order.
RESOURCES = [
    (RT_ICON, 3, EN_US, 0, ICON_SIZE),
    (RT_GROUP_ICON, 2, EN_US, 0, 20),
    (RT_MANIFEST, 1, EN_US, 0, MANIFEST_SIZE),
]
ICON_GROUP = struct.pack('<HHHBBBBHHIH', 0, 1, 1, 0, 0, 0, 0, 1, 32, ICON_SIZE, 3)
# biSize, width, height (image and mask), planes, bpp, BI_RGB, image size,
# resolution x/y, colours used, colours important.
ICON_HEADER = (40, 256, 512, 1, 32, 0, ICON_PIXELS, 0, 0, 0, 0)

# Element tree of the manifest: (namespace, name, attributes, text, children).
MANIFEST = (ASM_V1, 'assembly', {'manifestVersion': '1.0'}, '', [
    (ASM_V1, 'assemblyIdentity', {'version': '9.0.0.0', 'processorArchitecture': 'x86',
                                  'name': 'Microsoft.Windows', 'type': 'win32'}, '', []),
    (ASM_V1, 'description', {}, 'Microsoft.Windows', []),
    (ASM_V3, 'trustInfo', {}, '', [
        (ASM_V3, 'security', {}, '', [
            (ASM_V3, 'requestedPrivileges', {}, '', [
                (ASM_V3, 'requestedExecutionLevel',
                 {'level': 'highestAvailable', 'uiAccess': 'false'}, '', []),
            ]),
        ]),
    ]),
])
XML_DECLARATION = b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'

OPTIONAL_FIELDS = (
    'magic major_linker minor_linker code_size init_size uninit_size entry code_base data_base '
    'image_base section_align file_align major_os minor_os major_image minor_image '
    'major_subsystem minor_subsystem win32_version image_size headers_size checksum subsystem '
    'dll_characteristics stack_reserve stack_commit heap_reserve heap_commit loader_flags '
    'rva_count').split()


class PE:
    def __init__(self, data):
        self.data = data
        if data[:2] != b'MZ':
            raise ValueError('no MZ header')
        pe = struct.unpack_from('<I', data, 0x3C)[0]
        if data[pe:pe + 4] != b'PE\0\0':
            raise ValueError('no PE signature')
        (self.machine, sections, self.timestamp, self.symbol_table, self.symbols,
         optional_size, self.characteristics) = struct.unpack_from('<HHIIIHH', data, pe + 4)
        opt = pe + 24
        self.checksum_offset = opt + 64
        self.opt = dict(zip(OPTIONAL_FIELDS, struct.unpack_from('<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII', data, opt)))
        if self.opt['magic'] != 0x10B:
            raise ValueError('not a PE32 optional header')
        self.dirs = [struct.unpack_from('<II', data, opt + 96 + 8 * i) for i in range(self.opt['rva_count'])]
        self.sections = []
        for i in range(sections):
            name, vsize, va, raw_size, raw_ptr = struct.unpack_from('<8sIIII', data, opt + optional_size + 40 * i)
            self.sections.append((name.rstrip(b'\0').decode('latin-1'), vsize, va, raw_size, raw_ptr))

    def directory(self, index):
        return self.dirs[index] if index < len(self.dirs) else (0, 0)

    def offset(self, rva):
        for _, vsize, va, raw_size, raw_ptr in self.sections:
            if va <= rva < va + max(vsize, raw_size):
                return raw_ptr + rva - va
        raise ValueError(f'RVA {rva:#x} is in no section')

    def resources(self):
        """[(type, id, language, code page, data)] and the directory stamps."""
        rva, size = self.directory(2)
        if not size:
            return [], set()
        base = self.offset(rva)
        found, stamps = [], set()
        self.language_entries = []  # file offsets, for tests that corrupt them

        def walk(at, path):
            stamp, named, ids = struct.unpack_from('<4xI4xHH', self.data, base + at)
            stamps.add(stamp)
            for i in range(named + ids):
                key, target = struct.unpack_from('<II', self.data, base + at + 16 + 8 * i)
                key = f'named entry {key & 0x7FFFFFFF:#x}' if key & 0x80000000 else key
                if target & 0x80000000:
                    walk(target & 0x7FFFFFFF, path + [key])
                else:
                    self.language_entries.append(base + at + 16 + 8 * i)
                    data_rva, length, codepage = struct.unpack_from('<III', self.data, base + target)
                    start = self.offset(data_rva)
                    found.append((*(path + [key]), codepage, self.data[start:start + length]))
        walk(0, [])
        return found, stamps


def pe_checksum(data, checksum_offset):
    """The image checksum as the loader's CheckSumMappedFile forms it, written
    apart from the post-link step's (exec/resources/pe_finish.py), which it
    judges: the file's 16-bit words summed one at a time with the carry
    folded back at every step, the checksum field's two words left out, an
    odd last byte taken as a word of its own, then the file's length added."""
    words = array.array('H')
    words.frombytes(data[:len(data) & ~1])
    if sys.byteorder != 'little':
        words.byteswap()
    skipped = (checksum_offset // 2, checksum_offset // 2 + 1)
    total = 0
    for index, word in enumerate(words):
        if index in skipped:
            continue
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    if len(data) & 1:
        total += data[-1]
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(data)


def element_tree(element):
    """The form of MANIFEST for a parsed element; anything that is not an
    element, an attribute or text shows up as an unexpected child."""
    attrs = {}
    for attr in element.attributes.values():
        if attr.namespaceURI == 'http://www.w3.org/2000/xmlns/':
            continue
        key = attr.localName if not attr.namespaceURI else f'{{{attr.namespaceURI}}}{attr.localName}'
        attrs[key] = attr.value
    text, children = '', []
    for node in element.childNodes:
        if node.nodeType == Node.ELEMENT_NODE:
            children.append(element_tree(node))
        elif node.nodeType in (Node.TEXT_NODE, Node.CDATA_SECTION_NODE):
            text += node.data
        else:
            children.append(('', f'#node type {node.nodeType}', {}, '', []))
    return (element.namespaceURI, element.localName, attrs, text.strip(), children)


def tree_difference(got, want, path=''):
    here = f'{path}/{got[1]}'
    if got[:2] != want[:2]:
        return f'{path}/: element {{{got[0]}}}{got[1]}, want {{{want[0]}}}{want[1]}'
    if got[2] != want[2]:
        return f'{here}: attributes {got[2]}, want {want[2]}'
    if got[3] != want[3]:
        return f'{here}: text {got[3]!r}, want {want[3]!r}'
    names = lambda nodes: [n[1] for n in nodes]
    if names(got[4]) != names(want[4]):
        return f'{here}: children {names(got[4])}, want {names(want[4])}'
    for g, w in zip(got[4], want[4]):
        difference = tree_difference(g, w, here)
        if difference:
            return difference
    return None


def manifest_rows(raw):
    rows = [
        ('manifest size', len(raw), MANIFEST_SIZE),
        ('manifest has no byte order mark', raw.startswith(b'\xef\xbb\xbf'), False),
        ('manifest starts with its XML declaration', raw[:len(XML_DECLARATION)], XML_DECLARATION),
    ]
    try:
        raw.decode('utf-8')
        doc = minidom.parseString(raw)
    except (UnicodeDecodeError, ExpatError) as e:
        return rows + [('manifest parses as UTF-8 XML', str(e), 'no error')]
    rows += [
        ('manifest declaration', (doc.version, (doc.encoding or '').upper(), doc.standalone), ('1.0', 'UTF-8', True)),
        ('manifest has only the root element', [n.nodeType for n in doc.childNodes], [Node.ELEMENT_NODE]),
        ('manifest elements, attributes and order', tree_difference(element_tree(doc.documentElement), MANIFEST), None),
    ]
    return rows


def icon_rows(dib):
    header = struct.unpack_from('<IiiHHIIiiII', dib) if len(dib) >= 40 else None
    alpha = set(dib[40 + 3:40 + ICON_PIXELS:4])
    return [
        ('icon bitmap header', header, ICON_HEADER),
        ('icon mask is all zero', dib[40 + ICON_PIXELS:] == bytes(ICON_MASK), True),
        ('icon alpha is not all transparent', alpha <= {0}, False),
        ('icon alpha is not all opaque', alpha <= {255}, False),
    ]


def password_rows(data, password):
    return [
        ('password absent as ASCII / UTF-8', password.encode('utf-8') in data, False),
        ('password absent as UTF-16LE', password.encode('utf-16-le') in data, False),
    ]


def check(data, epoch=None, password=None):
    """[(row, got, want)] for the exe's bytes; a row holds when got == want."""
    try:
        pe = PE(data)
    except (ValueError, struct.error) as e:
        return [('PE headers readable', str(e), 'readable')]
    o = pe.opt
    section_names = [s[0] for s in pe.sections]
    stamp = ('time stamp', pe.timestamp, epoch) if epoch is not None else ('time stamp is set', pe.timestamp != 0, True)
    rows = [
        ('machine', hex(pe.machine), hex(0x14C)),
        # Executable, 32-bit machine: not large-address-aware, relocations kept.
        ('file characteristics', hex(pe.characteristics), hex(0x0102)),
        stamp,
        ('subsystem (Windows GUI)', o['subsystem'], 2),
        ('operating system version', (o['major_os'], o['minor_os']), (6, 1)),
        ('subsystem version', (o['major_subsystem'], o['minor_subsystem']), (6, 1)),
        ('image version', (o['major_image'], o['minor_image']), (1, 0)),
        ('DLL characteristics (dynamic base, NX, terminal server aware)', hex(o['dll_characteristics']), hex(0x8140)),
        ('stack reserve, commit', (o['stack_reserve'], o['stack_commit']), (1048576, 4096)),
        ('heap reserve, commit', (o['heap_reserve'], o['heap_commit']), (1048576, 4096)),
        ('checksum', hex(o['checksum']), hex(pe_checksum(data, pe.checksum_offset))),
        ('no export directory', pe.directory(0), (0, 0)),
        ('no debug directory (no build id)', pe.directory(6), (0, 0)),
        ('base relocations present', pe.directory(5)[1] > 0 and '.reloc' in section_names, True),
        ('no COFF symbol table', (pe.symbol_table, pe.symbols), (0, 0)),
        ('file ends with the last section',
         len(data), max((s[4] + s[3] for s in pe.sections if s[3]), default=0)),
        ('at most 128.5 KiB outside the icon image', len(data) - ICON_SIZE <= MAX_BYTES_OUTSIDE_ICON, True),
    ]
    try:
        resources, stamps = pe.resources()
    except (ValueError, struct.error) as e:
        return rows + [('resource directory readable', str(e), 'readable')]
    rows += [
        ('resource directory time stamps', stamps - {0, epoch}, set()),
        ('resources (type, id, language, code page, size)',
         [(*r[:4], len(r[4])) for r in resources], RESOURCES),
    ]
    by_type = {r[0]: r[4] for r in resources}
    rows += manifest_rows(by_type.get(RT_MANIFEST, b''))
    rows.append(('icon group directory', by_type.get(RT_GROUP_ICON), ICON_GROUP))
    rows += icon_rows(by_type.get(RT_ICON, b''))
    if password is not None:
        rows += password_rows(data, password)
    return rows


def read_password(key_file):
    with open(key_file, encoding='utf-8') as f:
        lines = f.read().splitlines()
    if len(lines) < 4 or not lines[3]:
        sys.exit(f'check_image.py: {key_file}: no password on line 4')
    return lines[3]


def main(argv):
    args, epoch, password = list(argv), os.environ.get('SOURCE_DATE_EPOCH'), None
    while len(args) > 1 and args[0] in ('--epoch', '--password-file'):
        option, value = args.pop(0), args.pop(0)
        if option == '--epoch':
            epoch = value
        else:
            password = read_password(value)
    if len(args) != 1:
        sys.exit(__doc__.strip().splitlines()[0])
    with open(args[0], 'rb') as f:
        data = f.read()
    rows = check(data, int(epoch) if epoch else None, password)
    failed = [(name, got, want) for name, got, want in rows if got != want]
    for name, got, want in failed:
        print(f'FAIL {name}: got {got!r}, want {want!r}')
    print(f'{args[0]}: {len(rows) - len(failed)} of {len(rows)} rows hold')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
