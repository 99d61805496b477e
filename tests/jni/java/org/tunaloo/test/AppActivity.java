package org.tunaloo.test;

import java.util.ArrayList;
import java.util.List;

// Stands in for the host activity. Each host method writes "method:arg" (or just "method" when it
// takes no argument) to a log that the C++ tests read back through JNI.
public final class AppActivity {
    private static final List<String> log = new ArrayList<>();

    private static synchronized void record(String entry) {
        log.add(entry);
    }

    // Returns everything recorded so far and starts a fresh log.
    public static synchronized String[] takeLog() {
        String[] entries = log.toArray(new String[0]);
        log.clear();
        return entries;
    }

    // The host methods the game calls.
    public static void storeScreenName(String name) { record("storeScreenName:" + name); }
    public static void sendLevelCompleteStatus(String status) { record("sendLevelCompleteStatus:" + status); }
    public static void showInterstitial() { record("showInterstitial"); }
    public static void showMore() { record("showMore"); }
    public static void PlayTextToSpeech(String text) { record("PlayTextToSpeech:" + text); }
    public static void StopTextToSpeech() { record("StopTextToSpeech"); }

    // Host methods that fail: the game must come out of them with no exception pending.
    public static void failNow() {
        record("failNow");
        throw new RuntimeException("host failed");
    }
    public static void failWith(String message) {
        record("failWith:" + message);
        throw new IllegalStateException(message);
    }

    // Methods the game must not reach: a shape it does not call, and one that is not static.
    public static void setVolume(int volume) { record("setVolume:" + volume); }
    public void onPause() { record("onPause"); }
}
