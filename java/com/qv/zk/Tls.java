package com.qv.zk;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.security.GeneralSecurityException;
import java.security.KeyPair;
import java.security.KeyPairGenerator;
import java.security.KeyStore;
import java.security.Signature;
import java.security.cert.Certificate;
import java.security.cert.CertificateFactory;
import java.security.spec.ECGenParameterSpec;
import java.util.Collection;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.FutureTask;
import java.util.concurrent.atomic.AtomicBoolean;
import javax.crypto.KeyAgreement;
import javax.net.ssl.SSLContext;
import javax.net.ssl.SSLParameters;
import javax.net.ssl.TrustManagerFactory;

/** TLS for the stand-in's connections: whom to trust. */
final class Tls {
    private Tls() {}

    private static final AtomicBoolean WARMING = new AtomicBoolean();  // warmUp once a JVM

    /**
     * A context trusting the certificates of the PEM file `caFile`, and nothing else; the JDK's
     * own trust store when it is empty. Host names are checked by whoever opens the connection.
     */
    static SSLContext trusting(String caFile) throws IOException, GeneralSecurityException {
        if (caFile == null || caFile.isEmpty()) return SSLContext.getDefault();
        // The TLS engine's own set-up (its protocols and cipher suites, worked out on the first
        // context asked for) goes on beside the reading of the certificates: on a JVM just
        // started each takes tens of milliseconds.
        FutureTask<SSLContext> engine = new FutureTask<>(() -> SSLContext.getInstance("TLS"));
        Thread beside = new Thread(engine, "plovix-tls-engine");
        beside.setDaemon(true);
        beside.start();
        if (WARMING.compareAndSet(false, true)) {
            Thread warming = new Thread(Tls::warmUp, "plovix-tls-warm-up");
            warming.setDaemon(true);
            warming.start();
        }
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
        SSLContext context = made(engine);
        context.init(null, trust.getTrustManagers(), null);
        return context;
    }

    /**
     * Runs once, beside the making of a context, what the first handshake runs cold: the JDK's
     * list of its own root certificates (which a chain's check reads in full on first use, some
     * 140 certificates), an X25519 key share and an ECDSA P-256 signature checked. Nothing of it
     * is kept or trusted; a JDK without one of them skips it.
     */
    static void warmUp() {
        try {
            Class.forName("sun.security.util.AnchorCertificates", true, null);
        } catch (ReflectiveOperationException | LinkageError e) {
            // Another JDK: its checks stay as cold as they were.
        }
        try {
            KeyPair share = KeyPairGenerator.getInstance("X25519").generateKeyPair();
            KeyAgreement agreement = KeyAgreement.getInstance("X25519");
            agreement.init(share.getPrivate());
            agreement.doPhase(share.getPublic(), true);
            agreement.generateSecret();
            KeyPairGenerator ec = KeyPairGenerator.getInstance("EC");
            ec.initialize(new ECGenParameterSpec("secp256r1"));
            KeyPair signer = ec.generateKeyPair();
            byte[] text = {1, 2, 3};
            Signature signing = Signature.getInstance("SHA256withECDSA");
            signing.initSign(signer.getPrivate());
            signing.update(text);
            byte[] signature = signing.sign();
            Signature checking = Signature.getInstance("SHA256withECDSA");
            checking.initVerify(signer.getPublic());
            checking.update(text);
            checking.verify(signature);
        } catch (GeneralSecurityException e) {
            // Not there: the handshake does without it, or fails and says why.
        }
    }

    private static SSLContext made(FutureTask<SSLContext> engine) throws GeneralSecurityException {
        try {
            return engine.get();
        } catch (ExecutionException e) {
            if (e.getCause() instanceof GeneralSecurityException)
                throw (GeneralSecurityException) e.getCause();
            throw new GeneralSecurityException("no TLS context", e.getCause());
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new GeneralSecurityException("interrupted while making the TLS context", e);
        }
    }

    /** TLS 1.2 or later, and the peer's certificate must name the host we asked for. */
    static SSLParameters checked(SSLContext context) {
        SSLParameters p = context.getDefaultSSLParameters();
        p.setProtocols(new String[] {"TLSv1.3", "TLSv1.2"});
        p.setEndpointIdentificationAlgorithm("HTTPS");
        return p;
    }
}
