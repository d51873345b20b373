#!/usr/bin/env python3
"""pe_finish.py EXE: last touch to the linked launcher, in place.

GNU ld marks every stripped PE with the COFF-era "line numbers / local
symbols / debug info stripped" flags. Windows ignores them, but they make the
header differ from what the image is meant to declare (executable, 32-bit
machine), so they are cleared here and the checksum is recomputed to match.
Everything else stays as ld wrote it, so a wrong flag from the link still
shows up in tests/image/check_image.py instead of being papered over.
"""
import os
import struct
import sys

STRIP_FLAGS = 0x0004 | 0x0008 | 0x0200


def pe_checksum(data, checksum_offset):
    """The loader's image checksum: a 16-bit ones' complement sum of the
    file with the checksum field read as zero, plus the file length."""
    body = bytearray(data)
    body[checksum_offset:checksum_offset + 4] = bytes(4)
    if len(body) % 2:
        body.append(0)
    total = sum(struct.unpack(f'<{len(body) // 2}H', body))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def finish(data):
    data = bytearray(data)
    if data[:2] != b'MZ':
        raise ValueError('no MZ header')
    pe = struct.unpack_from('<I', data, 0x3C)[0]
    if data[pe:pe + 4] != b'PE\0\0':
        raise ValueError('no PE signature')
    flags_at = pe + 4 + 18
    flags = struct.unpack_from('<H', data, flags_at)[0]
    struct.pack_into('<H', data, flags_at, flags & ~STRIP_FLAGS)
    checksum_at = pe + 24 + 64
    struct.pack_into('<I', data, checksum_at, pe_checksum(data, checksum_at))
    return bytes(data)


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: pe_finish.py EXE')
    path = sys.argv[1]
    try:
        with open(path, 'rb') as f:
            data = finish(f.read())
        with open(path + '.tmp', 'wb') as f:
            f.write(data)
        os.replace(path + '.tmp', path)
    except (OSError, ValueError) as e:
        # Leave no half-finished exe behind: the next build must relink.
        for stale in (path, path + '.tmp'):
            if os.path.exists(stale):
                os.remove(stale)
        sys.exit(f'pe_finish.py: {path}: {e}')


if __name__ == '__main__':
    main()
