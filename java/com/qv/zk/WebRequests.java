package com.qv.zk;

import java.io.InputStream;
import java.io.OutputStream;
import java.net.Proxy;
import java.net.URI;
import java.nio.charset.StandardCharsets;
import java.util.HashSet;
import java.util.Objects;
import java.util.Set;
import javax.net.ssl.HttpsURLConnection;
import javax.net.ssl.SSLContext;
import javax.net.ssl.SSLSocketFactory;

/**
 * The web-service requests of the stand-in: the body is posted as JSON over HTTPS to the
 * service's base address + path, and the reply body comes back through ApiHTTPResponse from a
 * thread of the request's own; the call that sent it has long returned. A failed request
 * (refused, timed out, not 2xx, bad TLS) answers an empty body, which the game takes as no reply.
 *
 * The JDK's URL connection carries them: on a JVM just started its first request is done well
 * before that of the asynchronous HTTP client, and a connection the service keeps open is used
 * again by the next request that trusts the same certificates.
 *
 * Bodies and replies carry account fields: only commands, paths, statuses and lengths are told.
 */
final class WebRequests {
    private WebRequests() {}

    static final String DEFAULT_SERVICE = "https://127.0.0.1:9007";
    static final long DEFAULT_TIMEOUT_MS = 10000;

    private static SSLSocketFactory sockets;
    private static String socketsFor;
    private static final Set<String> reported = new HashSet<>();

    /**
     * Returns at once: the request runs on a thread of its own, as the app's do, and its reply
     * comes back from there. The game's thread never waits on the network.
     */
    static void execute(String path, String body, String command) {
        long timeout = LocalSide.millis("webTimeoutMs", DEFAULT_TIMEOUT_MS);
        String sent = body == null ? "" : body;
        LocalSide.tell("request", command, "path", String.valueOf(path), "length",
                       String.valueOf(sent.getBytes(StandardCharsets.UTF_8).length));
        // Connecting and answering have a timeout each; past both the reply still comes, later.
        LocalSide.onThread("plovix-request-" + command, 0, () -> {
            String[] status = {"failed"};
            String reply = post(path, sent, timeout, status);
            LocalSide.tell("callback", "ApiHTTPResponse", "args", command, "status", status[0],
                           "length",
                           String.valueOf(reply.getBytes(StandardCharsets.UTF_8).length));
            Plovix.ApiHTTPResponse(command, reply);
        });
    }

    /** The reply body of a 2xx answer, else ""; status[0] says what happened. */
    private static String post(String path, String body, long timeout, String[] status) {
        HttpsURLConnection connection = null;
        try {
            URI target = target(LocalSide.setting("webService", DEFAULT_SERVICE), path);
            connection = open(target, timeout, sockets(LocalSide.setting("tlsCaFile", "")));
            byte[] sent = body.getBytes(StandardCharsets.UTF_8);
            // Streamed: a POST whose connection fails is not sent again by the JDK on its own.
            connection.setFixedLengthStreamingMode(sent.length);
            try (OutputStream out = connection.getOutputStream()) {
                out.write(sent);
            }
            int code = connection.getResponseCode();
            status[0] = String.valueOf(code);
            if (code < 200 || code >= 300) {
                connection.disconnect();
                return "";
            }
            // Read to its end and closed, the connection can serve the next request.
            try (InputStream in = connection.getInputStream()) {
                return new String(in.readAllBytes(), StandardCharsets.UTF_8);
            }
        } catch (Exception e) {
            status[0] = "failed: " + e.getClass().getSimpleName();
            if (connection != null) connection.disconnect();
        }
        return "";
    }

    /** A POST of JSON to `target`, not yet connected: no proxy, no redirect followed. */
    private static HttpsURLConnection open(URI target, long timeout, SSLSocketFactory through)
            throws java.io.IOException {
        HttpsURLConnection c = (HttpsURLConnection) target.toURL().openConnection(Proxy.NO_PROXY);
        c.setSSLSocketFactory(through);
        int ms = (int) Math.min(timeout, Integer.MAX_VALUE);
        c.setConnectTimeout(ms);
        c.setReadTimeout(ms);
        c.setInstanceFollowRedirects(false);
        c.setUseCaches(false);
        c.setRequestMethod("POST");
        c.setDoOutput(true);
        c.setRequestProperty("Content-Type", "application/json");
        return c;
    }

    /**
     * Gets the first request's work done ahead, off the game's thread: the TLS context and the
     * classes of a request. Nothing is sent. A first request meanwhile waits for the context
     * instead of making its own; one that fails here fails again there, and says why.
     */
    static void prepare() {
        try {
            URI service = target(LocalSide.setting("webService", DEFAULT_SERVICE), "/");
            open(service, LocalSide.millis("webTimeoutMs", DEFAULT_TIMEOUT_MS),
                 sockets(LocalSide.setting("tlsCaFile", "")));
        } catch (Exception e) {
            // The request that meets the same fault answers an empty body.
        }
    }

    /**
     * base + path, refused unless the path is an absolute path of that service: the address the
     * account fields go to is the setting's, whatever the path holds.
     */
    static URI target(String base, String path) {
        if (path == null || !path.startsWith("/") || path.startsWith("//"))
            throw new IllegalArgumentException("not a path of the service");
        String trimmed = base.endsWith("/") ? base.substring(0, base.length() - 1) : base;
        URI service = URI.create(trimmed);
        URI target = URI.create(trimmed + path);
        if (!"https".equalsIgnoreCase(service.getScheme()) || service.getRawAuthority() == null)
            throw new IllegalArgumentException("the web service is not an https address");
        if (!Objects.equals(service.getRawAuthority(), target.getRawAuthority()))
            throw new IllegalArgumentException("not a path of the service");
        return target;
    }

    /** One factory of checked sockets while the CA file stays the same. */
    private static synchronized SSLSocketFactory sockets(String caFile) throws Exception {
        if (sockets != null && caFile.equals(socketsFor)) return sockets;
        SSLContext made;
        try {
            made = Tls.trusting(caFile);
        } catch (Exception e) {
            if (reported.add(caFile))
                System.err.println("plovix: cannot use the CA file " + caFile + ": " + e);
            throw e;
        }
        sockets = new CheckedSockets(made.getSocketFactory(), Tls.checked(made));
        socketsFor = caFile;
        // A URL connection starts from the default factory before it is given ours: left unset,
        // that default is the JDK's own context, whose trust store is read in full (some 50 ms on
        // a JVM just started) for a factory no request uses.
        HttpsURLConnection.setDefaultSSLSocketFactory(sockets);
        return sockets;
    }

    /** Forgets the sockets' context, so that changed settings take effect. */
    static synchronized void reload() {
        sockets = null;
        socketsFor = null;
    }
}
