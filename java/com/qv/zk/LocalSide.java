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
 * answer of a real Java side on a machine without ads or stores, taken from settings. Web-service
 * requests (WebRequests) and the chat (ChatConnection) go to real servers.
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

    /**
     * Called by the host once the Java side is up: the web requests get ready on a thread of
     * their own, so that the first one the game makes finds its client made.
     */
    static void started() {
        if (active()) onThread("plovix-prepare", 0, WebRequests::prepare);
    }

    /** The host's event log: key, value, key, value... */
    private static native void note(String[] fields);

    static void tell(String... fields) {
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

    /** A setting in milliseconds; `fallback` when it is not a number of them. */
    static long millis(String key, long fallback) {
        try {
            long value = Long.parseLong(setting(key, String.valueOf(fallback)).trim());
            return value > 0 ? value : fallback;
        } catch (NumberFormatException e) {
            return fallback;
        }
    }

    /** A setting that is on for "1" or "true". */
    static boolean flag(String key) {
        String value = setting(key, "0").trim();
        return value.equals("1") || value.equalsIgnoreCase("true");
    }

    /** Forgets what was read and counted, so that changed settings count from now on. */
    static void reload() {
        synchronized (LocalSide.class) {
            file = null;
            appOpenPolls = 0;
        }
        WebRequests.reload();  // its own lock, never taken inside this one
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
            case "getFileDir": {
                String dir = fileDir();
                PictureTaker.watch(dir);
                return answered(method, dir);
            }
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
                // (path, body, command): a reply set for the command stands in for the service.
                String command = String.valueOf(args[2]);
                String reply = setting("reply." + command, null);
                if (reply != null) {
                    later("0", "ApiHTTPResponse", command,
                          () -> Plovix.ApiHTTPResponse(command, reply));
                } else {
                    WebRequests.execute((String) args[0], (String) args[1], command);
                }
                return null;
            }
            case "connectServer":
                ChatConnection.connect((String) args[0], (Integer) args[1]);
                return null;
            case "sendData":
                ChatConnection.send("data", (String) args[0]);
                return null;
            case "sendChatMsg":
                ChatConnection.send("chat", ChatConnection.chatLine((String) args[0],
                                                                   (String) args[1]));
                return null;
            case "disconnectServer":
                ChatConnection.disconnect();
                return null;
            case "ShowConsent":
            case "showPrivacy":
            case "showFB":
            case "shareGameID":
            case "showAppDownload":
            case "showAppSharing":
            case "showAppRating":
            case "showCrossAd":
            case "setBonusNotification":
            case "scheduledNotification1":
            case "logFirebaseEvent":
                // A page, a share sheet, a notification or an analytics event: nothing comes
                // back, but a run can tell that it was asked for.
                noted(method, args);
                return null;
            default:
                // Ads without a reward: nothing comes back.
                return null;
        }
    }

    private static void noted(String method, Object[] args) {
        String[] fields = new String[2 + 2 * args.length];
        fields[0] = "method";
        fields[1] = method;
        for (int i = 0; i < args.length; i++) {
            fields[2 + 2 * i] = "arg" + (i + 1);
            fields[3 + 2 * i] = String.valueOf(args[i]);
        }
        tell(fields);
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
        onThread("plovix-" + callback, wait > 0 ? 0 : Long.MAX_VALUE, () -> {
            try {
                if (wait > 0) Thread.sleep(wait);
                tell("callback", callback, "args", what);
                call.run();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        });
    }

    /**
     * Runs `body` on a new thread named `name`. The caller waits for it up to `waitMs` (0: not
     * at all); one that is still running then is left to joinPending().
     */
    static void onThread(String name, long waitMs, Runnable body) {
        Thread t = new Thread(body, name);
        t.setDaemon(true);
        t.start();
        try {
            if (waitMs == Long.MAX_VALUE) t.join();
            else if (waitMs > 0) t.join(waitMs);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        if (t.isAlive()) {
            synchronized (pending) {
                pending.add(t);
            }
        }
    }

    /** Waits for the callbacks still on their way, and for the threads of started(); for tests. */
    static void joinPending() throws InterruptedException {
        List<Thread> threads;
        synchronized (pending) {
            threads = new ArrayList<>(pending);
            pending.clear();
        }
        for (Thread t : threads) t.join();
    }
}
