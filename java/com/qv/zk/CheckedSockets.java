package com.qv.zk;

import java.io.IOException;
import java.net.InetAddress;
import java.net.Socket;
import javax.net.ssl.SSLParameters;
import javax.net.ssl.SSLSocket;
import javax.net.ssl.SSLSocketFactory;

/**
 * The sockets of a TLS context, each with the stand-in's checks (Tls.checked) set before its
 * handshake, for connections that make their own sockets from a factory.
 */
final class CheckedSockets extends SSLSocketFactory {
    private final SSLSocketFactory made;
    private final SSLParameters checks;

    CheckedSockets(SSLSocketFactory made, SSLParameters checks) {
        this.made = made;
        this.checks = checks;
    }

    private Socket checked(Socket s) {
        if (s instanceof SSLSocket) ((SSLSocket) s).setSSLParameters(checks);
        return s;
    }

    @Override public String[] getDefaultCipherSuites() { return made.getDefaultCipherSuites(); }
    @Override public String[] getSupportedCipherSuites() { return made.getSupportedCipherSuites(); }

    @Override public Socket createSocket() throws IOException {
        return checked(made.createSocket());
    }
    @Override public Socket createSocket(Socket s, String host, int port, boolean autoClose)
            throws IOException {
        return checked(made.createSocket(s, host, port, autoClose));
    }
    @Override public Socket createSocket(String host, int port) throws IOException {
        return checked(made.createSocket(host, port));
    }
    @Override public Socket createSocket(String host, int port, InetAddress local, int localPort)
            throws IOException {
        return checked(made.createSocket(host, port, local, localPort));
    }
    @Override public Socket createSocket(InetAddress host, int port) throws IOException {
        return checked(made.createSocket(host, port));
    }
    @Override public Socket createSocket(InetAddress host, int port, InetAddress local,
                                         int localPort) throws IOException {
        return checked(made.createSocket(host, port, local, localPort));
    }
}
