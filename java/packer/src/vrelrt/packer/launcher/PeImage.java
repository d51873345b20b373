package vrelrt.packer.launcher;

import vrelrt.packer.base.PackFailure;

/**
 * The parts of the launcher's PE image the packer touches besides the
 * settings record: the checksum in the optional header, and the bytes of
 * the icon image resource; and the certificate table of an exe it replaces.
 */
final class PeImage {
    private static final int RT_ICON = 3;
    private static final int ICON_ID = 3;
    private static final int EN_US = 1033;
    private static final int RESOURCE_DIRECTORY = 2;
    private static final int CERTIFICATE_TABLE = 4;

    private PeImage() {
    }

    /** The file offset of the optional header's CheckSum field. */
    static int checksumAt(byte[] image) throws PackFailure {
        return optionalHeader(image) + 64;
    }

    /**
     * The image checksum as the Windows loader forms it: the file's 16-bit
     * words summed with the carry folded back, the checksum field read as
     * zero, an odd last byte taken as a word, then the file's length added.
     */
    static void writeChecksum(byte[] image) throws PackFailure {
        int at = checksumAt(image);
        long total = 0;
        for (int i = 0; i + 1 < image.length; i += 2) {
            if (i == at || i == at + 2) {
                continue;
            }
            total += (image[i] & 0xff) | (image[i + 1] & 0xff) << 8;
            total = (total & 0xffff) + (total >>> 16);
        }
        if (image.length % 2 != 0) {
            total += image[image.length - 1] & 0xff;
            total = (total & 0xffff) + (total >>> 16);
        }
        putInt(image, at, (int) (total + image.length));
    }

    /**
     * The size the image's certificate table (the Authenticode signature)
     * declares, from the first length bytes of a PE32 or PE32+ file; 0 for
     * an unsigned image or bytes that are none.
     */
    static int certificateTableSize(byte[] head, int length) {
        if (length < 0x40 || head[0] != 'M' || head[1] != 'Z') {
            return 0;
        }
        int pe = u32(head, 0x3c);
        if (pe < 0 || pe + 24 + 2 > length || head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] != 0
                || head[pe + 3] != 0) {
            return 0;
        }
        int optional = pe + 24;
        int magic = u16(head, optional);
        int directories = optional + (magic == 0x20b ? 112 : magic == 0x10b ? 96 : -1);
        int count = magic == 0x20b ? optional + 108 : optional + 92;
        if (directories < optional || directories + 8 * (CERTIFICATE_TABLE + 1) > length
                || u32(head, count) <= CERTIFICATE_TABLE) {
            return 0;
        }
        return u32(head, directories + 8 * CERTIFICATE_TABLE + 4);
    }

    /** The file offset and size of the RT_ICON resource 3 (English, United States). */
    static int[] iconResource(byte[] image) throws PackFailure {
        try {
            int optional = optionalHeader(image);
            int directories = u32(image, optional + 92);
            if (directories <= RESOURCE_DIRECTORY) {
                throw damaged("it has no resources");
            }
            int rootRva = u32(image, optional + 96 + 8 * RESOURCE_DIRECTORY);
            int root = fileOffset(image, rootRva);
            int names = entryFor(image, root, root, RT_ICON);
            int languages = entryFor(image, root, root + (names & 0x7fffffff), ICON_ID);
            int data = entryFor(image, root, root + (languages & 0x7fffffff), EN_US);
            if (data < 0 || (names & 0x80000000) == 0 || (languages & 0x80000000) == 0 || (data & 0x80000000) != 0) {
                throw damaged("its icon resource is not where it belongs");
            }
            int entry = root + data;
            return new int[] {fileOffset(image, u32(image, entry)), u32(image, entry + 4)};
        } catch (ArrayIndexOutOfBoundsException e) {
            throw damaged("its resource directory runs past the file");
        }
    }

    /** The target of the directory entry with the given id; -1 when there is none. */
    private static int entryFor(byte[] image, int root, int directory, int id) throws PackFailure {
        int named = u16(image, directory + 12);
        int ids = u16(image, directory + 14);
        for (int i = named; i < named + ids; i++) {
            int entry = directory + 16 + 8 * i;
            if (u32(image, entry) == id) {
                return u32(image, entry + 4);
            }
        }
        throw damaged("its resources have no entry " + id + " where the icon belongs");
    }

    private static int fileOffset(byte[] image, int rva) throws PackFailure {
        int pe = u32(image, 0x3c);
        int sections = u16(image, pe + 6);
        int table = pe + 24 + u16(image, pe + 20);
        for (int i = 0; i < sections; i++) {
            int header = table + 40 * i;
            int virtualSize = u32(image, header + 8);
            int address = u32(image, header + 12);
            int rawSize = u32(image, header + 16);
            int rawAt = u32(image, header + 20);
            if (rva >= address && rva < address + Math.max(virtualSize, rawSize)) {
                return rawAt + rva - address;
            }
        }
        throw damaged("an address of its resources is in no section");
    }

    private static int optionalHeader(byte[] image) throws PackFailure {
        if (image.length < 0x40 || image[0] != 'M' || image[1] != 'Z') {
            throw damaged("it is not a Windows executable");
        }
        int pe = u32(image, 0x3c);
        if (pe < 0 || pe + 24 + 96 > image.length || image[pe] != 'P' || image[pe + 1] != 'E' || image[pe + 2] != 0
                || image[pe + 3] != 0 || u16(image, pe + 24) != 0x10b) {
            throw damaged("it is not a 32-bit Windows executable");
        }
        return pe + 24;
    }

    private static int u16(byte[] image, int at) {
        return (image[at] & 0xff) | (image[at + 1] & 0xff) << 8;
    }

    private static int u32(byte[] image, int at) {
        return u16(image, at) | u16(image, at + 2) << 16;
    }

    private static void putInt(byte[] image, int at, int value) {
        for (int i = 0; i < 4; i++) {
            image[at + i] = (byte) (value >>> (8 * i));
        }
    }

    private static PackFailure damaged(String problem) {
        return new PackFailure("the launcher template in this jar is unusable: " + problem);
    }
}
