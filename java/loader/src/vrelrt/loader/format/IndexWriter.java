package vrelrt.loader.format;

import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.security.CodeSigner;
import java.security.cert.CertificateEncodingException;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The plaintext of blob 0, as the packer writes it, in the layout ArchiveIndex reads:
 * the Main-Class, the class-path elements in order with each sealed jar's
 * entries, then the signer sets the entries refer to, each set once.
 */
public final class IndexWriter {
    private final ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    private final DataOutputStream out = new DataOutputStream(bytes);
    private final List<byte[]> signerSets = new ArrayList<byte[]>();
    private final Map<ByteBuffer, Integer> signerSetByKey = new HashMap<ByteBuffer, Integer>();

    public IndexWriter(String mainClass, int elementCount) {
        try {
            writeString(mainClass);
            out.writeInt(elementCount);
        } catch (IOException e) {
            throw inMemory(e);
        }
    }

    /** A jar kept beside the archive, with the SHA-256 of the bytes it must have there. */
    public void plainJar(String location, byte[] digest) {
        try {
            out.writeByte(ArchiveLayout.ELEMENT_PLAIN_JAR);
            writeString(location);
            out.write(digest);
        } catch (IOException e) {
            throw inMemory(e);
        }
    }

    public void missing(String location) {
        try {
            out.writeByte(ArchiveLayout.ELEMENT_MISSING);
            writeString(location);
        } catch (IOException e) {
            throw inMemory(e);
        }
    }

    public void folder(String location, boolean admitsCode) {
        try {
            out.writeByte(ArchiveLayout.ELEMENT_FOLDER);
            writeString(location);
            out.writeByte(admitsCode ? ArchiveLayout.FLAG_ADMITS_CODE : 0);
        } catch (IOException e) {
            throw inMemory(e);
        }
    }

    public void sealedElement(String location, boolean multiRelease, int entryCount) {
        try {
            out.writeByte(ArchiveLayout.ELEMENT_SEALED);
            writeString(location);
            out.writeByte(multiRelease ? ArchiveLayout.FLAG_MULTI_RELEASE : 0);
            out.writeInt(entryCount);
        } catch (IOException e) {
            throw inMemory(e);
        }
    }

    public void entry(String name, int blob, long size, byte timeKind, long time, CodeSigner[] signers)
            throws CertificateEncodingException {
        try {
            writeString(name);
            out.writeInt(blob);
            out.writeLong(size);
            out.writeByte(timeKind);
            out.writeLong(time);
            out.writeInt(signerSet(signers));
        } catch (IOException e) {
            throw inMemory(e);
        }
    }

    public byte[] finish() {
        try {
            out.writeInt(signerSets.size());
            for (byte[] set : signerSets) {
                out.write(set);
            }
            out.flush();
        } catch (IOException e) {
            throw inMemory(e);
        }
        return bytes.toByteArray();
    }

    /** The number of the entry's signer set, -1 for none; equal sets share one number. */
    private int signerSet(CodeSigner[] signers) throws CertificateEncodingException, IOException {
        if (signers == null || signers.length == 0) {
            return -1;
        }
        ByteArrayOutputStream set = new ByteArrayOutputStream();
        DataOutputStream setOut = new DataOutputStream(set);
        setOut.writeInt(signers.length);
        for (CodeSigner signer : signers) {
            writeBytes(setOut, signer.getSignerCertPath().getEncoded("PkiPath"));
            if (signer.getTimestamp() == null) {
                setOut.writeByte(0);
            } else {
                setOut.writeByte(1);
                setOut.writeLong(signer.getTimestamp().getTimestamp().getTime());
                writeBytes(setOut, signer.getTimestamp().getSignerCertPath().getEncoded("PkiPath"));
            }
        }
        byte[] encoded = set.toByteArray();
        ByteBuffer key = ByteBuffer.wrap(encoded);
        Integer number = signerSetByKey.get(key);
        if (number == null) {
            number = signerSets.size();
            signerSets.add(encoded);
            signerSetByKey.put(key, number);
        }
        return number;
    }

    private static void writeBytes(DataOutputStream to, byte[] value) throws IOException {
        to.writeInt(value.length);
        to.write(value);
    }

    private void writeString(String value) throws IOException {
        writeBytes(out, value.getBytes(StandardCharsets.UTF_8));
    }

    private static IllegalStateException inMemory(IOException e) {
        return new IllegalStateException("writing to memory cannot fail", e);
    }
}
