package com.qv.zk;

import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;

/**
 * The phone's camera and photo gallery, for runs beside the desktop program. The player "takes"
 * a picture by putting a file, whole (by a rename), at the path of the setting pictureInbox: it
 * becomes profile_pic.png in the files folder and the game hears ApiProfilePicResponse("true"),
 * from a thread of its own as from the app's picture activity; "false" when it cannot be written
 * there. Without the setting nothing watches.
 */
final class PictureTaker {
    private PictureTaker() {}

    static final String PICTURE = "profile_pic.png";
    private static boolean started;

    /** Starts watching the inbox once, when the setting names one. */
    static synchronized void watch(String fileDir) {
        if (started) return;
        String inbox = LocalSide.setting("pictureInbox", "").trim();
        if (inbox.isEmpty()) return;
        started = true;
        long pollMs = LocalSide.millis("picturePollMs", 100);
        Path from = new File(inbox).toPath();
        Path dir = new File(fileDir).toPath();
        Thread t = new Thread(() -> {
            try {
                for (;;) {
                    if (Files.isRegularFile(from)) take(from, dir);
                    Thread.sleep(pollMs);
                }
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }, "plovix-picture");
        t.setDaemon(true);
        t.start();
    }

    private static void take(Path from, Path dir) {
        String answer = "true";
        try {
            // Written beside its place and renamed, so the game never reads half a picture.
            Path part = Files.createTempFile(dir, "picture", ".part");
            try {
                Files.copy(from, part, StandardCopyOption.REPLACE_EXISTING);
                Files.move(part, dir.resolve(PICTURE), StandardCopyOption.REPLACE_EXISTING,
                           StandardCopyOption.ATOMIC_MOVE);
            } finally {
                Files.deleteIfExists(part);
            }
        } catch (IOException e) {
            System.err.println("plovix: cannot keep the picture: " + e.getMessage());
            answer = "false";
        }
        try {
            Files.deleteIfExists(from);
        } catch (IOException e) {
            System.err.println("plovix: cannot empty the picture inbox: " + e.getMessage());
        }
        LocalSide.tell("callback", "ApiProfilePicResponse", "args", answer);
        Plovix.ApiProfilePicResponse(answer);
    }
}
