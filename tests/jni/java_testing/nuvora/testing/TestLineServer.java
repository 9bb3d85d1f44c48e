package nuvora.testing;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;

/**
 * A chat server for the tests: TLS on a free loopback port with the given certificate, lines
 * of UTF-8 text. What its clients send comes out of next() as "N:line", N the connection's
 * number from 1, and "N!" when that client closed. All arguments are texts, for JNI.
 */
public final class TestLineServer {
    private TestLineServer() {}

    private static ServerSocket listener;
    private static final List<Socket> clients = new ArrayList<>();
    private static final BlockingQueue<String> heard = new LinkedBlockingQueue<>();

    /** Starts it; the port. */
    public static synchronized String start(String certFile, String keyFile) throws Exception {
        stop();
        heard.clear();
        clients.clear();
        ServerSocket s = Pem.serverContext(certFile, keyFile).getServerSocketFactory()
                .createServerSocket(0, 16, InetAddress.getLoopbackAddress());
        listener = s;
        Thread accept = new Thread(() -> accept(s), "test-line-accept");
        accept.setDaemon(true);
        accept.start();
        return String.valueOf(s.getLocalPort());
    }

    private static void accept(ServerSocket s) {
        try {
            while (true) {
                Socket c = s.accept();
                int n;
                synchronized (TestLineServer.class) {
                    clients.add(c);
                    n = clients.size();
                }
                Thread t = new Thread(() -> read(c, n), "test-line-" + n);
                t.setDaemon(true);
                t.start();
            }
        } catch (IOException e) {
            // stopped
        }
    }

    private static void read(Socket c, int n) {
        try (InputStream in = c.getInputStream()) {
            ByteArrayOutputStream line = new ByteArrayOutputStream();
            for (int b; (b = in.read()) != -1; ) {
                if (b == '\n') {
                    heard.add(n + ":" + new String(line.toByteArray(), StandardCharsets.UTF_8));
                    line.reset();
                } else {
                    line.write(b);
                }
            }
        } catch (IOException e) {
            // the same as a close here
        }
        heard.add(n + "!");
    }

    /** The next thing heard within the time, or null. */
    public static String next(String timeoutMs) throws InterruptedException {
        return heard.poll(Long.parseLong(timeoutMs), TimeUnit.MILLISECONDS);
    }

    /** Writes `text` as it is (the caller ends lines) to every client still there. */
    public static synchronized void send(String text) {
        byte[] bytes = text.getBytes(StandardCharsets.UTF_8);
        for (Socket c : clients) {
            if (c.isClosed()) continue;
            try {
                c.getOutputStream().write(bytes);
                c.getOutputStream().flush();
            } catch (IOException e) {
                // that client is gone
            }
        }
    }

    public static synchronized String connections() {
        return String.valueOf(clients.size());
    }

    /** Closes every client; listening goes on. */
    public static synchronized void closeClients() throws IOException {
        for (Socket c : clients) c.close();
    }

    public static synchronized void stop() throws IOException {
        if (listener == null) return;
        listener.close();
        listener = null;
        closeClients();
    }
}
