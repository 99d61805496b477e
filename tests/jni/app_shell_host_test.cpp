// The application shell's host operations over the real JNI bridge and a Java VM.
#include <gtest/gtest.h>

#include "engine/core/store.h"
#include "game/app/app_shell.h"
#include "game/app/game_state.h"
#include "game/app/host_bridge.h"
#include "game/app/jni_host.h"
#include "tests/jni/jvm_fixture.h"

using namespace tunaloo;

namespace {

// Runs the shell's calls through a real JniHost instead of the recorder. The store, the host and
// the package path are shared by the whole program, so each test starts with an empty store and
// Java log, and afterwards drops the JNI host and the path.
struct ShellOverJni : ::testing::Test {
    void SetUp() override {
        eng::store().reset();
        setHost(std::make_unique<JniHost>(test::testJvm()));
        test::takeJavaLog();
    }
    void TearDown() override {
        setHost(nullptr);
        AndroidJniPackage.clear();
    }
};

TEST_F(ShellOverJni, LaunchPathReachesTheHostActivity) {
    // Start-up appends "/AppActivity" to the stored package.
    eng::store().hostSet(keys::PackageNameZumbo, std::string("org/tunaloo/test"));
    // Gives "org/tunaloo/test/AppActivity", the form with slashes that JNI class lookup expects.
    AndroidJniPackage = eng::store().getString(keys::PackageNameZumbo) + "/AppActivity";
    AppShell::sendScreenName("UnicornPiano");
    AppShell::sendLevelCompleteStatus("ExitPopY");
    AppShell::ShowInterstitial();
    AppShell::ShowMore();
    EXPECT_EQ(test::takeJavaLog(), (std::vector<std::string>{"storeScreenName:UnicornPiano", "sendLevelCompleteStatus:ExitPopY",
                                                             "showInterstitial", "showMore"}));
}

// Each speech request sends a stop first, even when nothing is speaking, so texts replace one
// another instead of queuing up.
TEST_F(ShellOverJni, SpeechStopsWhatIsSpeakingBeforeItSpeaks) {
    AndroidJniPackage = test::kTestActivity;
    TextToSpeechController::text_To_Speech("Pick up the duster", strVocalLang);
    TextToSpeechController::text_To_Speech("Now the sponge \xF0\x9F\xA7\xBD", strVocalLang);
    EXPECT_EQ(test::takeJavaLog(), (std::vector<std::string>{"StopTextToSpeech", "PlayTextToSpeech:Pick up the duster",
                                                             "StopTextToSpeech",
                                                             "PlayTextToSpeech:Now the sponge \xF0\x9F\xA7\xBD"}));
}

TEST_F(ShellOverJni, EmptyPackageSkipsEveryCallButStillStoresTheScreenName) {
    AndroidJniPackage = "/AppActivity"; // what an empty "PackageNameZumbo" gives
    AppShell::sendScreenName("MainScreen");
    AppShell::ShowMore();
    TextToSpeechController::text_To_Speech("hello", strVocalLang);
    EXPECT_TRUE(test::takeJavaLog().empty());
    // Storing the name does not depend on the host call succeeding, so it is kept although Java
    // was not reached.
    EXPECT_EQ(eng::store().getString(keys::CLASSNAME), "MainScreen");
    // The bridge is still usable afterwards: nothing was left pending in the VM.
    EXPECT_FALSE(test::testEnv()->ExceptionCheck());
    // With a valid path the same bridge works again, so the failed lookups did not spoil it for
    // later calls.
    AndroidJniPackage = test::kTestActivity;
    AppShell::ShowMore();
    EXPECT_EQ(test::takeJavaLog(), (std::vector<std::string>{"showMore"}));
}

} // namespace
