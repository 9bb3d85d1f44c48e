package com.qv.zk;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.security.GeneralSecurityException;
import java.security.KeyStore;
import java.security.cert.Certificate;
import java.security.cert.CertificateFactory;
import java.util.Collection;
import javax.net.ssl.SSLContext;
import javax.net.ssl.SSLParameters;
import javax.net.ssl.TrustManagerFactory;

/** TLS for the stand-in's connections: whom to trust. */
final class Tls {
    private Tls() {}

    /**
     * A context trusting the certificates of the PEM file `caFile`, and nothing else; the JDK's
     * own trust store when it is empty. Host names are checked by whoever opens the connection.
     */
    static SSLContext trusting(String caFile) throws IOException, GeneralSecurityException {
        if (caFile == null || caFile.isEmpty()) return SSLContext.getDefault();
        Collection<? extends Certificate> certificates;
        try (InputStream in = Files.newInputStream(Paths.get(caFile))) {
            certificates = CertificateFactory.getInstance("X.509").generateCertificates(in);
        }
        if (certificates.isEmpty()) throw new GeneralSecurityException("no certificate in " + caFile);
        KeyStore store = KeyStore.getInstance(KeyStore.getDefaultType());
        store.load(null, null);
        int n = 0;
        for (Certificate c : certificates) store.setCertificateEntry("ca" + n++, c);
        TrustManagerFactory trust =
                TrustManagerFactory.getInstance(TrustManagerFactory.getDefaultAlgorithm());
        trust.init(store);
        SSLContext context = SSLContext.getInstance("TLS");
        context.init(null, trust.getTrustManagers(), null);
        return context;
    }

    /** TLS 1.2 or later, and the peer's certificate must name the host we asked for. */
    static SSLParameters checked(SSLContext context) {
        SSLParameters p = context.getDefaultSSLParameters();
        p.setProtocols(new String[] {"TLSv1.3", "TLSv1.2"});
        p.setEndpointIdentificationAlgorithm("HTTPS");
        return p;
    }
}
