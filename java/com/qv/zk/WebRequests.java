package com.qv.zk;

import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.util.HashSet;
import java.util.Objects;
import java.util.Set;

/**
 * The web-service requests of the stand-in: the body is posted as JSON over HTTPS to the
 * service's base address + path, and the reply body comes back through ApiHTTPResponse from a
 * thread of the request's own; the call that sent it has long returned. A failed request (refused, timed out, not 2xx, bad TLS) answers an
 * empty body, which the game takes as no reply.
 *
 * Bodies and replies carry account fields: only commands, paths, statuses and lengths are told.
 */
final class WebRequests {
    private WebRequests() {}

    static final String DEFAULT_SERVICE = "https://127.0.0.1:9007";
    static final long DEFAULT_TIMEOUT_MS = 10000;

    private static HttpClient client;
    private static String clientFor;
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
        try {
            URI target = target(LocalSide.setting("webService", DEFAULT_SERVICE), path);
            HttpResponse<String> response =
                    client(LocalSide.setting("tlsCaFile", ""), timeout).send(
                            request(target, body, timeout), replyBody());
            status[0] = String.valueOf(response.statusCode());
            int code = response.statusCode();
            return code >= 200 && code < 300 && response.body() != null ? response.body() : "";
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            status[0] = "interrupted";
        } catch (Exception e) {
            status[0] = "failed: " + e.getClass().getSimpleName();
        }
        return "";
    }

    private static HttpRequest request(URI target, String body, long timeout) {
        return HttpRequest.newBuilder(target)
                .timeout(Duration.ofMillis(timeout))
                .header("Content-Type", "application/json")
                .POST(HttpRequest.BodyPublishers.ofString(body, StandardCharsets.UTF_8))
                .build();
    }

    private static HttpResponse.BodyHandler<String> replyBody() {
        return HttpResponse.BodyHandlers.ofString(StandardCharsets.UTF_8);
    }

    /**
     * Gets the first request's work done ahead, off the game's thread: the client with its TLS
     * context, the classes of a request, and a TLS hello as the service's connection would open.
     * Nothing is sent. A first request meanwhile waits for the client instead of building its
     * own; one that fails here fails again there, and says why.
     */
    static void prepare() {
        try {
            long timeout = LocalSide.millis("webTimeoutMs", DEFAULT_TIMEOUT_MS);
            URI service = target(LocalSide.setting("webService", DEFAULT_SERVICE), "/");
            HttpClient ready = client(LocalSide.setting("tlsCaFile", ""), timeout);
            request(service, "{}", timeout);
            replyBody();
            javax.net.ssl.SSLContext tls = ready.sslContext();
            Tls.rehearse(tls, Tls.checked(tls), service.getHost(), service.getPort());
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

    /** One client while the CA file and the timeout stay the same. */
    private static synchronized HttpClient client(String caFile, long timeout) throws Exception {
        String key = caFile + "|" + timeout;
        if (client != null && key.equals(clientFor)) return client;
        javax.net.ssl.SSLContext tls;
        try {
            tls = Tls.trusting(caFile);
        } catch (Exception e) {
            if (reported.add(caFile))
                System.err.println("plovix: cannot use the CA file " + caFile + ": " + e);
            throw e;
        }
        client = HttpClient.newBuilder()
                .sslContext(tls)
                .sslParameters(Tls.checked(tls))
                .connectTimeout(Duration.ofMillis(timeout))
                .version(HttpClient.Version.HTTP_1_1)
                .followRedirects(HttpClient.Redirect.NEVER)
                .build();
        clientFor = key;
        return client;
    }

    /** Forgets the client, so that changed settings take effect. */
    static synchronized void reload() {
        client = null;
        clientFor = null;
    }
}
