package com.qv.zk;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;

/**
 * Calls the game's callbacks (the natives of Plovix) from Java threads of its own, as the app's
 * Java side does from its UI, network and ad threads. For the tests of the game's shared library.
 */
public final class CallbackDriver {
    private CallbackDriver() {}

    private static final List<Thread> running = new ArrayList<>();
    private static final List<Throwable> failures = new ArrayList<>();
    private static final Object arrival = new Object();
    private static int nextSeq;

    /** Loads the game's library for this class loader, the one that resolves Plovix's natives. */
    public static void load(String path) {
        System.load(path);
    }

    /**
     * Starts `threads` threads, released together, each sending `count` web-service replies:
     * command "t" + thread, body {"t":thread,"n":k,"seq":s}. With `ordered` a reply takes its
     * sequence number and enters the game under one lock, so that "seq" is the order in which the
     * replies reached the game; without, the threads race and "seq" is -1.
     */
    public static synchronized void startReplies(int threads, int count, boolean ordered) {
        nextSeq = 0;
        CountDownLatch go = new CountDownLatch(1);
        for (int t = 0; t < threads; t++) {
            final int thread = t;
            start("replies-" + t, () -> {
                go.await();
                for (int k = 0; k < count; k++) {
                    if (ordered) {
                        synchronized (arrival) {
                            reply(thread, k, nextSeq++);
                        }
                    } else {
                        reply(thread, k, -1);
                    }
                }
                return null;
            });
        }
        go.countDown();
    }

    /**
     * Starts `threads` threads, released together, that play a chat connection as its reader
     * and status threads would, racing: thread 0 reports the statuses "1", "0" `toggles` times
     * and a last "1"; each other thread t receives `count` lines "t" + t + ":" + k.
     */
    public static synchronized void startChat(int threads, int count, int toggles) {
        CountDownLatch go = new CountDownLatch(1);
        start("chat-status", () -> {
            go.await();
            for (int i = 0; i < toggles; i++) {
                Plovix.ApiConnectionStatus("1");
                Plovix.ApiConnectionStatus("0");
            }
            Plovix.ApiConnectionStatus("1");
            return null;
        });
        for (int t = 1; t < threads; t++) {
            final int thread = t;
            start("chat-lines-" + t, () -> {
                go.await();
                for (int k = 0; k < count; k++) Plovix.ApiResponse("t" + thread + ":" + k);
                return null;
            });
        }
        go.countDown();
    }

    private static void reply(int thread, int k, int seq) {
        Plovix.ApiHTTPResponse("t" + thread,
                "{\"t\":" + thread + ",\"n\":" + k + ",\"seq\":" + seq + "}");
    }

    /** Waits for every thread started so far; false when one of them threw (printed). */
    public static boolean join() throws InterruptedException {
        List<Thread> threads;
        synchronized (CallbackDriver.class) {
            threads = new ArrayList<>(running);
            running.clear();
        }
        for (Thread t : threads) t.join();
        synchronized (CallbackDriver.class) {
            boolean ok = failures.isEmpty();
            for (Throwable f : failures) f.printStackTrace();
            failures.clear();
            return ok;
        }
    }

    /**
     * Calls one callback by its name on a new thread and waits for it; a, b and c are its
     * strings, n its int and flag its boolean, as far as it takes them. Returns what
     * ApiOnBackup returned, else null; throws what the call threw.
     */
    public static String callOnThread(String callback, String a, String b, String c, int n,
                                      boolean flag) throws Exception {
        final String[] result = new String[1];
        final Throwable[] thrown = new Throwable[1];
        Thread t = new Thread(() -> {
            try {
                result[0] = call(callback, a, b, c, n, flag);
            } catch (Throwable e) {
                thrown[0] = e;
            }
        }, "callback-" + callback);
        t.start();
        t.join();
        if (thrown[0] instanceof Exception) throw (Exception) thrown[0];
        if (thrown[0] != null) throw new RuntimeException(thrown[0]);
        return result[0];
    }

    private static String call(String callback, String a, String b, String c, int n,
                               boolean flag) {
        switch (callback) {
            case "ApiLaunchMenuScreen": Plovix.ApiLaunchMenuScreen(a); break;
            case "ApiProfilePicResponse": Plovix.ApiProfilePicResponse(a); break;
            case "ApiFBLogindResponse": Plovix.ApiFBLogindResponse(a, b, c, n); break;
            case "ApiMessage": Plovix.ApiMessage(n, a); break;
            case "ApiInAppAdResponse": Plovix.ApiInAppAdResponse(a, n); break;
            case "ApiNetworkConnect": Plovix.ApiNetworkConnect(flag); break;
            case "ApiRankUpdate": Plovix.ApiRankUpdate(a); break;
            case "ApiStartChallenge": Plovix.ApiStartChallenge(a); break;
            case "ApiLoginResult": Plovix.ApiLoginResult(a, b, c, flag); break;
            case "ApiHTTPResponse": Plovix.ApiHTTPResponse(a, b); break;
            case "ApiOnBackup": return Plovix.ApiOnBackup();
            case "ApiScoreRestore": Plovix.ApiScoreRestore(a); break;
            case "ApiScoreUpdate": Plovix.ApiScoreUpdate(a, n); break;
            case "ApiCoinUpdate": Plovix.ApiCoinUpdate(n); break;
            case "ApiMiniGameDisabled": Plovix.ApiMiniGameDisabled(flag); break;
            case "ApiResponse": Plovix.ApiResponse(a); break;
            case "ApiConnectionStatus": Plovix.ApiConnectionStatus(a); break;
            default: throw new IllegalArgumentException("no callback " + callback);
        }
        return null;
    }

    private interface Body {
        Void run() throws Exception;
    }

    private static synchronized void start(String name, Body body) {
        Thread t = new Thread(() -> {
            try {
                body.run();
            } catch (Throwable e) {
                synchronized (CallbackDriver.class) {
                    failures.add(e);
                }
            }
        }, name);
        running.add(t);
        t.start();
    }
}
