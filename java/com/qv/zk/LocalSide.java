package com.qv.zk;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.Properties;

/**
 * What the stand-in answers when it runs beside the desktop program instead of inside a test:
 * the host sets the system property plovix.dataDir, and every method no test answered gets the
 * answer of a real Java side on a machine without ads, stores or services, taken from settings.
 *
 * A setting KEY is the system property plovix.KEY, else the line KEY=VALUE of the properties
 * file (plovix.config, else plovix.properties in the files folder), else the default here.
 * The files folder (getFileDir) is DATA/java unless the setting getFileDir names another.
 *
 * Answers and the callbacks made are told to the host through note(), a native that the desktop
 * program registers; without it they are only recorded by Plovix.
 */
final class LocalSide {
    private LocalSide() {}

    private static Properties file;
    private static int appOpenPolls;
    private static boolean noteMissing;

    /** On when the host gave a data folder. */
    static boolean active() {
        return System.getProperty("plovix.dataDir") != null;
    }

    /** The host's event log: key, value, key, value... */
    private static native void note(String[] fields);

    private static void tell(String... fields) {
        synchronized (LocalSide.class) {
            if (noteMissing) return;
        }
        try {
            note(fields);
        } catch (UnsatisfiedLinkError e) {
            synchronized (LocalSide.class) {
                noteMissing = true;
            }
        }
    }

    static synchronized String setting(String key, String fallback) {
        String value = System.getProperty("plovix." + key);
        if (value != null) return value;
        if (file == null) file = readFile();
        return file.getProperty(key, fallback);
    }

    private static Properties readFile() {
        Properties p = new Properties();
        String named = System.getProperty("plovix.config");
        File f = named != null ? new File(named) : new File(defaultFileDir(), "plovix.properties");
        if (!f.isFile()) return p;
        try (InputStream in = Files.newInputStream(f.toPath())) {
            p.load(in);
        } catch (IOException | IllegalArgumentException e) {
            System.err.println("plovix: cannot read " + f + ": " + e.getMessage());
        }
        return p;
    }

    private static File defaultFileDir() {
        return new File(System.getProperty("plovix.dataDir"), "java");
    }

    /** Forgets what was read and counted, so that changed settings count from now on. */
    static synchronized void reload() {
        file = null;
        appOpenPolls = 0;
    }

    private static String fileDir() {
        String named = setting("getFileDir", null);
        File dir = named != null ? new File(named) : defaultFileDir();
        if (!dir.isDirectory() && !dir.mkdirs())
            System.err.println("plovix: cannot make the files folder " + dir);
        return dir.getAbsolutePath();
    }

    /** The answer in a list "a,b,c" for poll n (from 0): the last one repeats. */
    private static String nth(String list, int n) {
        String[] items = list.split(",", -1);
        return items[Math.min(n, items.length - 1)].trim();
    }

    private static synchronized int nextAppOpenPoll() {
        return appOpenPolls++;
    }

    private static String answered(String method, String value) {
        tell("method", method, "answer", String.valueOf(value));
        return value;
    }

    /**
     * The answer of `method` (null for a void method). Void methods with a reply call back into
     * the game from a thread of their own, as the app's ad, network and request threads do.
     */
    static String answer(String method, Object[] args) {
        switch (method) {
            case "getFileDir": return answered(method, fileDir());
            case "isAppOpenAdEnabled": return answered(method, setting(method, "0"));
            case "isAppOpenAd":
                return answered(method, nth(setting(method, "0"), nextAppOpenPoll()));
            case "QueryConsent": return answered(method, setting(method, "1"));
            case "isVideoAd": return answered(method, setting(method, "false"));
            case "getRewardType": return answered(method, setting(method, "0"));
            case "getRewardCoins": return answered(method, setting(method, "30"));
            case "getRewardSpins": return answered(method, setting(method, "2"));
            case "getOpenAds": return answered(method, setting(method, "0"));
            case "showPlovix":
                if ((Integer) args[0] == 2) {
                    // The app-open ad shows, the player closes it: the game goes on.
                    later(setting("appOpenAdCloseMs", "0"), "ApiLaunchMenuScreen", "closed",
                          () -> Plovix.ApiLaunchMenuScreen("closed"));
                }
                return null;
            case "showVideoAd":
                if (Boolean.parseBoolean(setting("isVideoAd", "false"))) {
                    int kind = (Integer) args[0];
                    String amount = String.valueOf(args[1]);
                    later("0", "ApiInAppAdResponse", amount + "," + kind,
                          () -> Plovix.ApiInAppAdResponse(amount, kind));
                }
                return null;
            case "getNetworkStatus": {
                boolean on = !"0".equals(setting("network", "1"));
                later("0", "ApiNetworkConnect", String.valueOf(on),
                      () -> Plovix.ApiNetworkConnect(on));
                return null;
            }
            case "ExecuteRequest": {
                // (path, body, command): a reply set for the command comes back; none, no reply.
                String command = String.valueOf(args[2]);
                String reply = setting("reply." + command, null);
                if (reply != null) {
                    later("0", "ApiHTTPResponse", command,
                          () -> Plovix.ApiHTTPResponse(command, reply));
                }
                return null;
            }
            default:
                // Pages, sharing, analytics, notifications, chat: nothing comes back. The cipher
                // stays unanswered: a stand-in has no key to keep a secret with.
                return null;
        }
    }

    private static final List<Thread> pending = new ArrayList<>();

    /**
     * Runs a callback on a new thread: after `delayMs` milliseconds, or at once when that is
     * 0 or less, and then the caller waits for it, so that a headless run stays the same from
     * one run to the next.
     */
    private static void later(String delayMs, String callback, String what, Runnable call) {
        long delay;
        try {
            delay = Long.parseLong(delayMs.trim());
        } catch (NumberFormatException e) {
            delay = 0;
        }
        final long wait = delay;
        Thread t = new Thread(() -> {
            try {
                if (wait > 0) Thread.sleep(wait);
                tell("callback", callback, "args", what);
                call.run();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }, "plovix-" + callback);
        t.setDaemon(true);
        t.start();
        if (wait > 0) {
            synchronized (pending) {
                pending.add(t);
            }
            return;
        }
        try {
            t.join();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    /** Waits for the callbacks still on their way; for tests. */
    static void joinPending() throws InterruptedException {
        List<Thread> threads;
        synchronized (pending) {
            threads = new ArrayList<>(pending);
            pending.clear();
        }
        for (Thread t : threads) t.join();
    }
}
