/*
 * Checks the bridge through which the game calls static host methods, using the recorder that
 * stands in when no real host is installed. A call goes to host(), and the recorder keeps it,
 * hands it to a listener if there is one, and answers true. Installing another host makes
 * recordingHost() null until setHost(nullptr) brings in a new recorder. The installed host is
 * shared by the whole program, so the fixture puts it back after every test, while tests of the
 * recorder alone use a local one.
 */
#include "game/app/host_bridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tunaloo {
namespace {

// Comparing the optional arguments directly keeps a missing text and an empty text apart.
bool sameCall(const HostCall& a, const HostCall& b) {
    return a.classPath == b.classPath && a.method == b.method && a.signature == b.signature && a.arg == b.arg;
}

class HostBridgeTest : public ::testing::Test {
protected:
    void TearDown() override { setHost(nullptr); }
};

TEST_F(HostBridgeTest, ARecordingHostIsInstalledFromTheStart) {
    RecordingHost* recorder = recordingHost();
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(static_cast<HostBridge*>(recorder), &host());
}

TEST_F(HostBridgeTest, RecordsEveryCallInOrderAndAcceptsIt) {
    RecordingHost recorder;
    // The last two rows have a class path without a package or none at all, and a signature with
    // an int. The recorder checks none of this; it only writes down what it is given.
    const std::vector<HostCall> calls = {
        {"org/tunaloo/AppActivity", "storeScreenName", "(Ljava/lang/String;)V", std::string("MainScreen")},
        {"org/tunaloo/AppActivity", "showInterstitial", "()V", std::nullopt},
        {"/AppActivity", "PlayTextToSpeech", "(Ljava/lang/String;)V", std::string("")},
        {"", "anything", "(I)V", std::string("3")},
    };
    for (const HostCall& call : calls)
        EXPECT_TRUE(recorder.callStatic(call.classPath, call.method, call.signature, call.arg));
    ASSERT_EQ(recorder.calls().size(), calls.size());
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_TRUE(sameCall(recorder.calls()[i], calls[i])) << "call " << i;
    // An empty text is kept apart from no text at all.
    EXPECT_EQ(recorder.calls()[2].arg, std::optional<std::string>(""));
    EXPECT_EQ(recorder.calls()[1].arg, std::nullopt);

    recorder.clear();
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(HostBridgeTest, TheListenerSeesEachCallAsItIsRecorded) {
    RecordingHost recorder;
    std::vector<HostCall> seen;
    std::vector<size_t> recordedWhenSeen;
    recorder.setListener([&](const HostCall& call) {
        seen.push_back(call);
        // The sizes come out as 1 and then 2, so a call is already in the record when the listener
        // hears of it.
        recordedWhenSeen.push_back(recorder.calls().size());
    });
    recorder.callStatic("a/AppActivity", "showMore", "()V", std::nullopt);
    recorder.callStatic("a/AppActivity", "sendLevelCompleteStatus", "(Ljava/lang/String;)V",
                        std::string("ExitPopY"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(sameCall(seen[1], recorder.calls()[1]));
    EXPECT_EQ(recordedWhenSeen, (std::vector<size_t>{1, 2}));

    // An empty function removes the listener while recording goes on: three calls recorded, two
    // seen.
    recorder.setListener({});
    recorder.callStatic("a/AppActivity", "showMore", "()V", std::nullopt);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(recorder.calls().size(), 3u);
}

TEST_F(HostBridgeTest, AListenerMayClearTheRecordOrReplaceItself) {
    RecordingHost recorder;
    std::vector<std::string> seen;
    recorder.setListener([&](const HostCall& call) {
        // The listener here removes both the call it is reading and itself, and then still uses
        // call and the captured seen. The recorder must therefore keep both alive until the
        // listener returns.
        recorder.clear(); // the call it was handed must stay valid
        recorder.setListener({});
        seen.push_back(call.method + ":" + call.arg.value_or(""));
    });
    recorder.callStatic("a/AppActivity", "storeScreenName", "(Ljava/lang/String;)V", std::string("ShopView"));
    recorder.callStatic("a/AppActivity", "showMore", "()V", std::nullopt);
    EXPECT_EQ(seen, (std::vector<std::string>{"storeScreenName:ShopView"}));
    // The first call was cleared from inside the listener, so only the second is left.
    EXPECT_EQ(recorder.calls().size(), 1u);
}

// Answers false where the recorder answers true, so the result alone shows which host took a call.
class CountingHost : public HostBridge {
public:
    explicit CountingHost(int* count) : m_count(count) {}
    bool callStatic(const std::string&, const std::string&, const std::string&,
                    const std::optional<std::string>&) override {
        ++*m_count;
        return false;
    }

private:
    // Not owned; the counter has to outlive the host.
    int* m_count;
};

TEST_F(HostBridgeTest, AnInstalledHostTakesTheCallsAndClearingItBringsBackARecorder) {
    recordingHost()->callStatic("a/AppActivity", "showMore", "()V", std::nullopt);
    int count = 0;
    setHost(std::make_unique<CountingHost>(&count));
    EXPECT_EQ(recordingHost(), nullptr);
    EXPECT_FALSE(host().callStatic("a/AppActivity", "showMore", "()V", std::nullopt));
    EXPECT_EQ(count, 1);

    setHost(nullptr);
    RecordingHost* recorder = recordingHost();
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(recorder->calls().empty()) << "a fresh recorder, not the first one";
    EXPECT_TRUE(host().callStatic("a/AppActivity", "showInterstitial", "()V", std::nullopt));
    EXPECT_EQ(recorder->calls().size(), 1u);
}

} // namespace
} // namespace tunaloo
