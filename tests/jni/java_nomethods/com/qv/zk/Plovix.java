package com.qv.zk;

/** A Java side of the right name that has none of the methods the game calls. */
public final class Plovix {
    private Plovix() {}

    /** Same name as a real one, other signature: a lookup by name alone would find it. */
    public static void showPlovix(String kind) {}
}
