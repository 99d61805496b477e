package org.tunaloo.test;

// A host class whose static set-up throws, so looking up any of its methods fails.
public final class BrokenActivity {
    private static final int ready = failToStart();

    private static int failToStart() {
        throw new IllegalStateException("host could not start");
    }

    public static void showMore() { System.out.println("BrokenActivity.showMore " + ready); }
}
