package com.qv.zk;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Supplier;

/**
 * Stand-in for the app's Java side: every static method the game calls, with the same names and
 * signatures. Each call is recorded with its arguments; what a method returns, or that it throws,
 * is set beforehand by the host through answer() and throwFrom(). A cipher call that no host
 * answered is answered by FieldCipher; beside the desktop program any other method that no host
 * answered gets the answer of LocalSide.
 */
public final class Plovix {
    private Plovix() {}

    /** Text outside ASCII for the conversion tests: 2-, 3- and 4-byte UTF-8, and a NUL. */
    public static final String SAMPLE = "x\u00e9\u20ac\uD83D\uDE00\u0000y";

    private static final List<String[]> calls = new ArrayList<>();
    private static final Map<String, String> answers = new HashMap<>();
    private static final Map<String, String> throwing = new HashMap<>();
    private static Thread lastCaller;

    // ---- Driven by the host -------------------------------------------------------------------

    public static synchronized void reset() {
        calls.clear();
        answers.clear();
        throwing.clear();
        lastCaller = null;
    }

    /** What `method` returns from now on (an int or boolean method parses the text). */
    public static synchronized void answer(String method, String value) {
        answers.put(method, value);
    }

    public static synchronized void answerSample(String method) {
        answers.put(method, SAMPLE);
    }

    /** `method` throws an IllegalStateException with this message from now on. */
    public static synchronized void throwFrom(String method, String message) {
        throwing.put(method, message);
    }

    /** Every call so far, oldest first: the method name, then its arguments as text. */
    public static synchronized String[][] calls() {
        return calls.toArray(new String[0][]);
    }

    public static synchronized boolean lastArgIsSample() {
        if (calls.isEmpty()) return false;
        String[] last = calls.get(calls.size() - 1);
        return last.length > 1 && SAMPLE.equals(last[last.length - 1]);
    }

    /** Whether the thread of the last call still runs (a detached native thread does not). */
    public static synchronized boolean lastCallerAlive() {
        return lastCaller != null && lastCaller.isAlive();
    }

    /** Records the call; then the host's answer, or else what `unanswered` gives. */
    private static String calledOr(Supplier<String> unanswered, String method, Object... args) {
        synchronized (Plovix.class) {
            String[] entry = new String[args.length + 1];
            entry[0] = method;
            for (int i = 0; i < args.length; i++) entry[i + 1] = String.valueOf(args[i]);
            calls.add(entry);
            lastCaller = Thread.currentThread();
            String message = throwing.get(method);
            if (message != null) throw new IllegalStateException(message);
            if (answers.containsKey(method)) return answers.get(method);
        }
        // Outside the lock: a local answer may wait for a callback of its own.
        return unanswered.get();
    }

    private static String called(String method, Object... args) {
        return calledOr(() -> LocalSide.active() ? LocalSide.answer(method, args) : null, method,
                        args);
    }

    private static int asInt(String value) {
        return value == null ? 0 : Integer.parseInt(value);
    }

    private static boolean asBoolean(String value) {
        return Boolean.parseBoolean(value);
    }

    private static String asText(String value) {
        return value;  // null when unanswered: the game must cope with a null string
    }

    // ---- Ads and video rewards ----------------------------------------------------------------

    public static int isAppOpenAdEnabled() { return asInt(called("isAppOpenAdEnabled")); }
    public static int isAppOpenAd() { return asInt(called("isAppOpenAd")); }
    public static void showPlovix(int kind) { called("showPlovix", kind); }
    public static void showAds(int show) { called("showAds", show); }
    public static boolean isVideoAd() { return asBoolean(called("isVideoAd")); }
    public static void showVideoAd(int kind, int amount) { called("showVideoAd", kind, amount); }
    public static void showPauseAds() { called("showPauseAds"); }
    public static String getRewardType() { return asText(called("getRewardType")); }
    public static String getRewardCoins() { return asText(called("getRewardCoins")); }
    public static String getRewardSpins() { return asText(called("getRewardSpins")); }
    public static String getOpenAds() { return asText(called("getOpenAds")); }
    public static void showCrossAd(int tag, int market) { called("showCrossAd", tag, market); }

    // ---- Consent, pages, sharing --------------------------------------------------------------

    public static String QueryConsent() { return asText(called("QueryConsent")); }
    public static void ShowConsent() { called("ShowConsent"); }
    public static void showPrivacy() { called("showPrivacy"); }
    public static void showFB() { called("showFB"); }
    public static void shareGameID(String code, int market) { called("shareGameID", code, market); }
    public static void showAppDownload(String pkg, int market) {
        called("showAppDownload", pkg, market);
    }
    public static void showAppSharing(String title, String text, int market) {
        called("showAppSharing", title, text, market);
    }
    public static void showAppRating(String title, String pkg, int market) {
        called("showAppRating", title, pkg, market);
    }

    // ---- Device, analytics, notifications -----------------------------------------------------

    public static String getFileDir() { return asText(called("getFileDir")); }
    public static void getNetworkStatus() { called("getNetworkStatus"); }
    public static void logFirebaseEvent(String name, String value) {
        called("logFirebaseEvent", name, value);
    }
    public static void scheduledNotification1(int hours, int minutes) {
        called("scheduledNotification1", hours, minutes);
    }
    public static void setBonusNotification(int on) { called("setBonusNotification", on); }

    // ---- Cipher -------------------------------------------------------------------------------

    public static String Encrypt(String text, String modulus, String exponent) {
        return asText(calledOr(() -> FieldCipher.encrypt(text, modulus, exponent), "Encrypt",
                               text, modulus, exponent));
    }
    public static String Decrypt(String text, String modulus, String exponent) {
        return asText(calledOr(() -> FieldCipher.decrypt(text, modulus, exponent), "Decrypt",
                               text, modulus, exponent));
    }

    // ---- Web service and chat -----------------------------------------------------------------

    public static void ExecuteRequest(String path, String body, String command) {
        called("ExecuteRequest", path, body, command);
    }
    public static void sendChatMsg(String name, String text) { called("sendChatMsg", name, text); }
    public static void connectServer(String host, int port) { called("connectServer", host, port); }
    public static void sendData(String text) { called("sendData", text); }
    public static void disconnectServer() { called("disconnectServer"); }

    // ---- Callbacks into the game: exported by its shared library, or registered by the host ---

    public static native void ApiLaunchMenuScreen(String text);
    public static native void ApiProfilePicResponse(String text);
    public static native void ApiFBLogindResponse(String subscriber, String name, String picture,
                                                  int status);
    public static native void ApiMessage(int id, String text);
    public static native void ApiInAppAdResponse(String amount, int kind);
    public static native void ApiNetworkConnect(boolean connected);
    public static native void ApiRankUpdate(String text);
    public static native void ApiStartChallenge(String text);
    public static native void ApiLoginResult(String uid, String password, String pid, boolean ok);
    public static native void ApiHTTPResponse(String command, String body);
    public static native String ApiOnBackup();
    public static native void ApiScoreRestore(String text);
    public static native void ApiScoreUpdate(String text, int score);
    public static native void ApiCoinUpdate(int coins);
    public static native void ApiMiniGameDisabled(boolean disabled);
    public static native void ApiResponse(String text);
    public static native void ApiConnectionStatus(String status);
}
