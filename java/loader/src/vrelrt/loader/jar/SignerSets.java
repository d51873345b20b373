package vrelrt.loader.jar;

import java.io.ByteArrayInputStream;
import java.security.CodeSigner;
import java.security.Provider;
import java.security.Timestamp;
import java.security.cert.CertPath;
import java.security.cert.CertificateException;
import java.security.cert.CertificateFactory;
import java.util.Date;
import java.util.List;
import vrelrt.loader.base.ExitCode;
import vrelrt.loader.base.LoaderFailure;
import vrelrt.loader.cipher.RuntimeProviders;
import vrelrt.loader.format.ArchiveIndex;

/**
 * The signers the packer verified on a signed jar's entries, made again from
 * their certificate paths: equal CodeSigners, so a class defined with them
 * has the code source and Class.getSigners() the runtime gives it from the
 * jar. An application without signed jars never loads a certificate factory;
 * one with them takes it from the runtime's own SUN provider, not from
 * whichever the list names first.
 */
public final class SignerSets {
    private SignerSets() {
    }

    public static CodeSigner[][] decode(List<List<ArchiveIndex.SignerRecord>> sets) throws LoaderFailure {
        CodeSigner[][] decoded = new CodeSigner[sets.size()][];
        if (sets.isEmpty()) {
            return decoded;
        }
        try {
            Provider sun = RuntimeProviders.sun();
            if (sun == null) {
                throw new LoaderFailure(ExitCode.CIPHER_UNAVAILABLE, "this Java runtime lacks its own certificate"
                        + " provider (SUN), which the application's signed jars need");
            }
            CertificateFactory factory = CertificateFactory.getInstance("X.509", sun);
            for (int i = 0; i < decoded.length; i++) {
                List<ArchiveIndex.SignerRecord> set = sets.get(i);
                decoded[i] = new CodeSigner[set.size()];
                for (int j = 0; j < set.size(); j++) {
                    ArchiveIndex.SignerRecord record = set.get(j);
                    Timestamp timestamp = record.timestampPath == null ? null
                            : new Timestamp(new Date(record.timestamp), path(factory, record.timestampPath));
                    decoded[i][j] = new CodeSigner(path(factory, record.certPath), timestamp);
                }
            }
        } catch (CertificateException | IllegalArgumentException e) {
            throw LoaderFailure.damaged("the index's signer certificates cannot be read");
        }
        return decoded;
    }

    private static CertPath path(CertificateFactory factory, byte[] encoded) throws CertificateException {
        return factory.generateCertPath(new ByteArrayInputStream(encoded), "PkiPath");
    }
}
