package nuvora.testing;

import com.sun.net.httpserver.HttpExchange;
import com.sun.net.httpserver.HttpsConfigurator;
import com.sun.net.httpserver.HttpsServer;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

/**
 * A web service for the tests: HTTPS on a free loopback port with the given certificate,
 * answering every request with the status and body set by answer(), after its delay (-1: once
 * release() is called). Each request is kept (method, path, Content-Type, body). All arguments
 * are texts, for JNI.
 */
public final class TestHttpsServer {
    private TestHttpsServer() {}

    private static HttpsServer server;
    private static ExecutorService handlers;
    private static final List<String[]> requests = new ArrayList<>();
    private static int status = 200;
    private static String reply = "";
    private static long delayMs;
    private static CountDownLatch held = new CountDownLatch(0);

    /** Starts it; the port. */
    public static synchronized String start(String certFile, String keyFile) throws Exception {
        stop();
        requests.clear();
        answer("200", "", "0");
        server = HttpsServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 0);
        server.setHttpsConfigurator(new HttpsConfigurator(Pem.serverContext(certFile, keyFile)));
        handlers = Executors.newCachedThreadPool(r -> {
            Thread t = new Thread(r, "test-https");
            t.setDaemon(true);
            return t;
        });
        server.setExecutor(handlers);
        server.createContext("/", TestHttpsServer::handle);
        server.start();
        return String.valueOf(server.getAddress().getPort());
    }

    public static synchronized void answer(String code, String body, String delay) {
        status = Integer.parseInt(code);
        reply = body;
        delayMs = Long.parseLong(delay);
        held.countDown();
        held = new CountDownLatch(delayMs < 0 ? 1 : 0);
    }

    public static synchronized void release() {
        held.countDown();
    }

    public static synchronized void stop() {
        if (server == null) return;
        server.stop(0);
        handlers.shutdownNow();  // a slow answer is cut short
        server = null;
    }

    public static synchronized String count() {
        return String.valueOf(requests.size());
    }

    /** Field "method", "path", "type" or "body" of the last request; null when none came. */
    public static synchronized String last(String field) {
        if (requests.isEmpty()) return null;
        String[] r = requests.get(requests.size() - 1);
        switch (field) {
            case "method": return r[0];
            case "path": return r[1];
            case "type": return r[2];
            default: return r[3];
        }
    }

    private static void handle(HttpExchange exchange) throws IOException {
        byte[] body;
        try (InputStream in = exchange.getRequestBody()) {
            body = in.readAllBytes();
        }
        int code;
        String text;
        long delay;
        CountDownLatch hold;
        synchronized (TestHttpsServer.class) {
            requests.add(new String[] {exchange.getRequestMethod(),
                                       exchange.getRequestURI().getRawPath(),
                                       String.valueOf(exchange.getRequestHeaders()
                                                              .getFirst("Content-Type")),
                                       new String(body, StandardCharsets.UTF_8)});
            code = status;
            text = reply;
            delay = delayMs;
            hold = held;
        }
        try {
            if (delay > 0) Thread.sleep(delay);
            hold.await();
        } catch (InterruptedException e) {
            exchange.close();
            return;
        }
        byte[] out = text.getBytes(StandardCharsets.UTF_8);
        exchange.getResponseHeaders().set("Content-Type", "application/json; charset=utf-8");
        exchange.sendResponseHeaders(code, out.length == 0 ? -1 : out.length);
        try (OutputStream o = exchange.getResponseBody()) {
            o.write(out);
        }
    }
}
