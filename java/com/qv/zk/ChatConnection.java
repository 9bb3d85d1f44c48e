package com.qv.zk;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetSocketAddress;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import javax.net.ssl.SSLContext;
import javax.net.ssl.SSLSocket;

/**
 * The chat connection of the stand-in: TLS over TCP, lines of UTF-8 text, one message a line.
 * One connection at a time. Connecting, reading and writing each run on a thread of their own;
 * the game hears ApiConnectionStatus("1") once connected and ApiConnectionStatus("0") once when
 * the connection fails or ends, and ApiResponse(line) for every line received.
 *
 * Chat lines are the players' words: only their lengths are told.
 */
final class ChatConnection {
    static final long DEFAULT_TIMEOUT_MS = 5000;
    // A line longer than this is dropped unread, so a peer cannot fill the memory.
    static final int MAX_LINE_BYTES = 64 * 1024;
    // Lines waiting for a peer that reads too slowly; past it lines are dropped.
    static final int MAX_QUEUED = 1000;

    private static ChatConnection current;  // guarded by ChatConnection.class
    private static boolean closesAtExit;  // guarded by ChatConnection.class
    private static final String CLOSE = new String("close");  // compared by identity

    private final String host;
    private final int port;
    private final long timeout;
    private final BlockingQueue<String> outgoing = new LinkedBlockingQueue<>(MAX_QUEUED);
    private final CountDownLatch settled = new CountDownLatch(1);  // "1" or "0" was told
    private final CountDownLatch finished = new CountDownLatch(1);  // "0" was told
    private final AtomicBoolean ended = new AtomicBoolean();
    private volatile Socket socket;  // the TCP socket, then the TLS one over it
    private volatile Thread writer;
    private volatile boolean connected;
    private volatile boolean closing;

    private ChatConnection(String host, int port, long timeout) {
        this.host = host;
        this.port = port;
        this.timeout = timeout;
    }

    // ---- What the game calls ------------------------------------------------------------------

    /** Closes the connection there is, then connects to host:port. */
    static void connect(String host, int port) {
        long timeout = LocalSide.millis("chatTimeoutMs", DEFAULT_TIMEOUT_MS);
        ChatConnection next = new ChatConnection(host == null ? "" : host, port, timeout);
        ChatConnection earlier;
        synchronized (ChatConnection.class) {
            earlier = current;
            current = next;
            if (!closesAtExit) {
                // The VM goes before the program does: its "0" then still finds the game there,
                // and the server hears the connection close.
                Runtime.getRuntime().addShutdownHook(
                        new Thread(ChatConnection::closeAtExit, "plovix-chat-exit"));
                closesAtExit = true;
            }
        }
        LocalSide.tell("chat", "connect", "host", next.host, "port", String.valueOf(port));
        Thread t = new Thread(() -> next.run(earlier), "plovix-chat-" + next.host + ":" + port);
        t.setDaemon(true);
        t.start();
        if (LocalSide.flag("chatAsync")) return;
        // For a repeatable run the game hears how the attempt went before the call returns.
        try {
            next.settled.await(3 * timeout + 1000, TimeUnit.MILLISECONDS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    /** Sends `text` as one line; `kind` ("data", "chat") is told with its length. */
    static void send(String kind, String text) {
        String line = oneLine(text);
        String length = String.valueOf(line.getBytes(StandardCharsets.UTF_8).length);
        ChatConnection c;
        synchronized (ChatConnection.class) {
            c = current;
        }
        if (c == null || !c.connected || c.closing) {
            LocalSide.tell("chat", "dropped", "why", "not connected", "kind", kind, "length",
                           length);
            return;
        }
        if (!c.outgoing.offer(line)) {
            LocalSide.tell("chat", "dropped", "why", "too many lines waiting", "kind", kind,
                           "length", length);
            return;
        }
        LocalSide.tell("chat", "send", "kind", kind, "length", length);
    }

    /** Closes the connection there is; its status "0" follows. */
    static void disconnect() {
        ChatConnection c;
        synchronized (ChatConnection.class) {
            c = current;
            current = null;
        }
        if (c == null) {
            LocalSide.tell("chat", "disconnect", "why", "not connected");
            return;
        }
        LocalSide.tell("chat", "disconnect");
        LocalSide.onThread("plovix-chat-close",
                           LocalSide.flag("chatAsync") ? 0 : 2 * c.timeout + 1000,
                           c::closeAndWait);
    }

    private static void closeAtExit() {
        ChatConnection c;
        synchronized (ChatConnection.class) {
            c = current;
            current = null;
        }
        if (c != null) c.closeAndWait();
    }

    /** The chat line of sendChatMsg: {"cmd":"chat","name":NAME,"msg":TEXT}. */
    static String chatLine(String name, String text) {
        return "{\"cmd\":\"chat\",\"name\":" + jsonString(name) + ",\"msg\":" + jsonString(text)
                + "}";
    }

    static String jsonString(String s) {
        if (s == null) s = "";
        StringBuilder out = new StringBuilder(s.length() + 2).append('"');
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            switch (c) {
                case '"': out.append("\\\""); break;
                case '\\': out.append("\\\\"); break;
                case '\n': out.append("\\n"); break;
                case '\r': out.append("\\r"); break;
                case '\t': out.append("\\t"); break;
                case '\b': out.append("\\b"); break;
                case '\f': out.append("\\f"); break;
                default:
                    if (c < 0x20) out.append(String.format("\\u%04x", (int) c));
                    else out.append(c);
            }
        }
        return out.append('"').toString();
    }

    /** A line break inside a message would split it in two: it goes out as a space. */
    private static String oneLine(String text) {
        return text == null ? "" : text.replace('\r', ' ').replace('\n', ' ');
    }

    // ---- The connection's threads -------------------------------------------------------------

    private void run(ChatConnection earlier) {
        // The earlier connection's "0" comes before this one's "1".
        if (earlier != null) earlier.closeAndWait();
        String why = "closed";
        try {
            SSLContext tls = Tls.trusting(LocalSide.setting("tlsCaFile", ""));
            Socket raw = new Socket();
            socket = raw;
            if (closing) return;
            raw.connect(new InetSocketAddress(host, port), (int) timeout);
            SSLSocket s = (SSLSocket) tls.getSocketFactory().createSocket(raw, host, port, true);
            s.setSSLParameters(Tls.checked(tls));
            socket = s;
            if (closing) return;
            s.setSoTimeout((int) timeout);
            s.startHandshake();
            s.setSoTimeout(0);  // chat lines come when they come
            Thread w = new Thread(() -> write(s), "plovix-chat-writer");
            w.setDaemon(true);
            writer = w;
            w.start();
            connected = true;
            status("1");
            settled.countDown();
            read(s.getInputStream());
        } catch (Exception e) {
            why = closing ? "closed" : e.getClass().getSimpleName();
        } finally {
            end(why);
        }
    }

    private void read(InputStream in) throws IOException {
        byte[] buffer = new byte[8192];
        ByteArrayOutputStream line = new ByteArrayOutputStream();
        boolean tooLong = false;
        for (int n; (n = in.read(buffer)) != -1; ) {
            for (int i = 0; i < n; i++) {
                byte b = buffer[i];
                if (b == '\n') {
                    if (!tooLong) received(line.toByteArray());
                    line.reset();
                    tooLong = false;
                } else if (!tooLong) {
                    if (line.size() < MAX_LINE_BYTES) {
                        line.write(b);
                    } else {
                        tooLong = true;
                        line.reset();
                        LocalSide.tell("chat", "dropped", "why", "line too long");
                    }
                }
            }
        }
        // A last line without its "\n" is not a whole message.
    }

    private static void received(byte[] bytes) {
        int length = bytes.length;
        if (length > 0 && bytes[length - 1] == '\r') length--;
        String text = new String(bytes, 0, length, StandardCharsets.UTF_8);
        LocalSide.tell("callback", "ApiResponse", "length", String.valueOf(length));
        Plovix.ApiResponse(text);
    }

    private void write(SSLSocket s) {
        try {
            OutputStream out = s.getOutputStream();
            for (String line; (line = outgoing.take()) != CLOSE; ) {
                out.write((line + "\n").getBytes(StandardCharsets.UTF_8));
                out.flush();
            }
        } catch (IOException e) {
            // The reader sees the end too.
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        } finally {
            closeSocket();
        }
    }

    /** What was sent before goes out first; then the connection closes, "0" told. */
    private void closeAndWait() {
        closing = true;
        if (writer == null || !outgoing.offer(CLOSE)) closeSocket();
        try {
            if (!finished.await(timeout, TimeUnit.MILLISECONDS)) {
                // A peer that reads nothing holds the writer: close it under it.
                closeSocket();
                finished.await(timeout, TimeUnit.MILLISECONDS);
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    private void closeSocket() {
        Socket s = socket;
        if (s == null) return;
        try {
            s.close();
        } catch (IOException e) {
            // closed either way
        }
    }

    private void end(String why) {
        if (!ended.compareAndSet(false, true)) return;
        connected = false;
        closeSocket();
        Thread w = writer;
        if (w != null) w.interrupt();
        synchronized (ChatConnection.class) {
            if (current == this) current = null;
        }
        LocalSide.tell("chat", "ended", "why", why);
        status("0");
        settled.countDown();
        finished.countDown();
    }

    private static void status(String status) {
        LocalSide.tell("callback", "ApiConnectionStatus", "args", status);
        Plovix.ApiConnectionStatus(status);
    }
}
