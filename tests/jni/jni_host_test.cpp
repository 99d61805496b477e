/*
 * Runs JniHost against a real Java VM with checked JNI and compares what the Java side logged with
 * what was asked. A call passes from callStatic through class and method lookup to a static Java
 * method; false means that nothing ran, true that the method was run, even if it threw. After each
 * call no exception may be pending, since that would spoil the next JNI call on the thread. The
 * cases come in tables for working calls, failed lookups, throwing methods and text conversion.
 * The fixture collects log lines and VM reports, and the last tests prove that those reports
 * really appear.
 */
#include "game/app/jni_host.h"

#include "engine/core/log.h"
#include "tests/jni/jvm_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tunaloo {
namespace {

using test::kBrokenActivity;
using test::kTestActivity;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Both signatures are held as std::string because callStatic and the case tables take that type.
const std::string kText(kTextArgSignature);
const std::string kNoArg(kNoArgSignature);

// Every test starts with an empty Java log and ends with no exception pending and nothing
// reported by the VM's checked JNI (misused calls, leaked local references).
class JniHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_env = test::testEnv();
        ASSERT_NE(m_env, nullptr);
        // The Java log and the VM messages belong to the whole process, so anything an earlier
        // test left behind is taken and dropped here.
        test::takeJavaLog();
        test::takeJvmMessages();
        // The sink writes into this fixture, so TearDown has to remove it before the object is
        // gone.
        eng::setLogSink([this](const std::string& line) { m_logLines.push_back(line); });
    }
    void TearDown() override {
        eng::setLogSink({});
        EXPECT_FALSE(m_env->ExceptionCheck());
        // Any message at all fails the test, so even a call with the right result is rejected if
        // it used JNI wrongly on the way.
        for (const std::string& line : test::takeJvmMessages())
            ADD_FAILURE() << "the VM reported: " << line;
    }

    // A call that must get through, to show an earlier failure left the VM usable.
    void expectNextCallWorks() {
        // Expects the Java log to be empty already, since the match allows exactly one entry.
        // Tests that make Java write something take the log first.
        EXPECT_TRUE(m_host.callStatic(kTestActivity, "showMore", kNoArg, std::nullopt));
        EXPECT_FALSE(m_env->ExceptionCheck());
        EXPECT_THAT(test::takeJavaLog(), ElementsAre("showMore"));
    }

    JNIEnv* m_env = nullptr;
    JniHost m_host{test::testJvm()};
    std::vector<std::string> m_logLines;
};

// --- every host method arrives with its signature and argument ------------------------------

struct HostMethodCase {
    // One call and the single log entry it should leave: the method name, followed by a colon and
    // the text when there is one.
    const char* method;
    std::string signature;
    std::optional<std::string> arg;
    std::string expectedEntry;
};
// Failures name the case instead of dumping its bytes.
void PrintTo(const HostMethodCase& c, std::ostream* os) {
    *os << c.method;
}

class JniHostMethods : public JniHostTest, public ::testing::WithParamInterface<HostMethodCase> {};

TEST_P(JniHostMethods, ReachesTheJavaMethodWithItsArgument) {
    const HostMethodCase& c = GetParam();
    EXPECT_TRUE(m_host.callStatic(kTestActivity, c.method, c.signature, c.arg));
    EXPECT_FALSE(m_env->ExceptionCheck());
    EXPECT_THAT(test::takeJavaLog(), ElementsAre(c.expectedEntry));
    // A call that works writes nothing to the log, so a line there can be read as a failure.
    EXPECT_THAT(m_logLines, IsEmpty());
}

// The index is part of the test name because methods repeat and gtest requires unique names: the
// two speech rows become PlayTextToSpeech_5 and PlayTextToSpeech_6.
INSTANTIATE_TEST_SUITE_P(
    HostTable, JniHostMethods,
    ::testing::Values(
        HostMethodCase{"storeScreenName", kText, "MainScreen", "storeScreenName:MainScreen"},
        HostMethodCase{"sendLevelCompleteStatus", kText, "ComPopReplay",
                       "sendLevelCompleteStatus:ComPopReplay"},
        HostMethodCase{"sendLevelCompleteStatus", kText, "ExitPopN", "sendLevelCompleteStatus:ExitPopN"},
        HostMethodCase{"showInterstitial", kNoArg, std::nullopt, "showInterstitial"},
        HostMethodCase{"showMore", kNoArg, std::nullopt, "showMore"},
        HostMethodCase{"PlayTextToSpeech", kText, "Use the duster to clean the toy.",
                       "PlayTextToSpeech:Use the duster to clean the toy."},
        HostMethodCase{"PlayTextToSpeech", kText, "", "PlayTextToSpeech:"}, // empty text, not null
        HostMethodCase{"StopTextToSpeech", kNoArg, std::nullopt, "StopTextToSpeech"}),
    [](const auto& info) { return std::string(info.param.method) + "_" + std::to_string(info.index); });

TEST_F(JniHostTest, CallsArriveInOrder) {
    EXPECT_TRUE(m_host.callStatic(kTestActivity, "StopTextToSpeech", kNoArg, std::nullopt));
    EXPECT_TRUE(m_host.callStatic(kTestActivity, "PlayTextToSpeech", kText, std::string("Well done")));
    EXPECT_TRUE(m_host.callStatic(kTestActivity, "storeScreenName", kText, std::string("ShopView")));
    EXPECT_THAT(test::takeJavaLog(),
                ElementsAre("StopTextToSpeech", "PlayTextToSpeech:Well done", "storeScreenName:ShopView"));
}

// --- lookups that fail are no-ops ------------------------------------------------------------

struct SkippedCallCase {
    // Becomes the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::string classPath;
    std::string method;
    std::string signature;
    std::optional<std::string> arg;
};
void PrintTo(const SkippedCallCase& c, std::ostream* os) {
    *os << c.name;
}

class JniHostSkipped : public JniHostTest, public ::testing::WithParamInterface<SkippedCallCase> {};

// A lookup that fails in the VM leaves a Java exception pending. The bridge has to clear it before
// returning, which both the direct check and the working call at the end confirm.
TEST_P(JniHostSkipped, ReturnsFalseLeavesNoExceptionAndTheNextCallWorks) {
    const SkippedCallCase& c = GetParam();
    EXPECT_FALSE(m_host.callStatic(c.classPath, c.method, c.signature, c.arg));
    EXPECT_FALSE(m_env->ExceptionCheck());
    EXPECT_THAT(test::takeJavaLog(), IsEmpty()) << "nothing may have run in Java";
    expectNextCallWorks();
}

// JNI finds a method by name and exact signature together, and a static lookup does not see
// instance methods, so near misses fail like unknown names. The path with a NUL is given its
// length, 28 characters plus the NUL and an x; read as a C string it would stop at the NUL and
// look like the valid class.
INSTANTIATE_TEST_SUITE_P(
    Lookups, JniHostSkipped,
    ::testing::Values(
        SkippedCallCase{"EmptyPackage", "/AppActivity", "showMore", kNoArg, std::nullopt},
        SkippedCallCase{"UnknownClass", "org/tunaloo/missing/AppActivity", "showMore", kNoArg, std::nullopt},
        SkippedCallCase{"UnknownClassWithText", "org/tunaloo/missing/AppActivity", "storeScreenName", kText,
                        std::string("MainScreen")},
        SkippedCallCase{"DottedClassPath", "org.tunaloo.test.AppActivity", "showMore", kNoArg, std::nullopt},
        SkippedCallCase{"NulInClassPath", std::string("org/tunaloo/test/AppActivity\0x", 30), "showMore",
                        kNoArg, std::nullopt},
        SkippedCallCase{"MissingMethod", kTestActivity, "showRewardedVideo", kNoArg, std::nullopt},
        SkippedCallCase{"EmptyMethodName", kTestActivity, "", kNoArg, std::nullopt},
        SkippedCallCase{"NoArgMethodAskedWithText", kTestActivity, "showMore", kText, std::string("x")},
        SkippedCallCase{"TextMethodAskedWithoutText", kTestActivity, "storeScreenName", kNoArg, std::nullopt},
        SkippedCallCase{"InstanceMethod", kTestActivity, "onPause", kNoArg, std::nullopt},
        SkippedCallCase{"ClassThatFailsToInitialise", kBrokenActivity, "showMore", kNoArg, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Shapes the bridge does not call at all, even where Java has a matching method.
INSTANTIATE_TEST_SUITE_P(
    Signatures, JniHostSkipped,
    ::testing::Values(SkippedCallCase{"IntArgument", kTestActivity, "setVolume", "(I)V", std::string("3")},
                      SkippedCallCase{"ReturnsString", kTestActivity, "showMore", "()Ljava/lang/String;",
                                      std::nullopt},
                      SkippedCallCase{"EmptySignature", kTestActivity, "showMore", "", std::nullopt},
                      SkippedCallCase{"SignatureWithSpace", kTestActivity, "showMore", "() V", std::nullopt},
                      SkippedCallCase{"TextSignatureWithTrailingSpace", kTestActivity, "storeScreenName",
                                      "(Ljava/lang/String;)V ", std::string("x")},
                      SkippedCallCase{"DottedTextSignature", kTestActivity, "storeScreenName",
                                      "(Ljava.lang.String;)V", std::string("x")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JniHostTest, ABrokenClassStaysANoOpOnTheSecondTry) {
    // Once its initialiser has failed the VM answers with a different error; both must be cleared.
    EXPECT_FALSE(m_host.callStatic(kBrokenActivity, "showMore", kNoArg, std::nullopt));
    // The VM throws ExceptionInInitializerError the first time and NoClassDefFoundError from then
    // on.
    EXPECT_FALSE(m_host.callStatic(kBrokenActivity, "showMore", kNoArg, std::nullopt));
    EXPECT_FALSE(m_env->ExceptionCheck());
    expectNextCallWorks();
}

TEST_F(JniHostTest, AFailedLookupIsLoggedWithWhatWasMissing) {
    EXPECT_FALSE(m_host.callStatic(kTestActivity, "showRewardedVideo", kNoArg, std::nullopt));
    // Exactly one line per failure, and fatal because the checks below read the first entry.
    ASSERT_EQ(m_logLines.size(), 1u);
    EXPECT_THAT(m_logLines[0], HasSubstr("showRewardedVideo"));
    // The name of the Java error is part of the line, so the log tells a missing method from a
    // missing class.
    EXPECT_THAT(m_logLines[0], HasSubstr("NoSuchMethodError"));
}

// A host built without a VM has to turn down both kinds of call before touching JNI.
TEST_F(JniHostTest, WithoutAVmEveryCallIsANoOp) {
    JniHost noVm(nullptr);
    EXPECT_FALSE(noVm.callStatic(kTestActivity, "showMore", kNoArg, std::nullopt));
    EXPECT_FALSE(noVm.callStatic(kTestActivity, "storeScreenName", kText, std::string("MainScreen")));
    EXPECT_THAT(test::takeJavaLog(), IsEmpty());
}

// --- a host method that throws --------------------------------------------------------------

struct ThrowingCase {
    // A method that logs its call and then throws. The last field is the Java exception as the log
    // should show it, class name and message.
    const char* method;
    std::string signature;
    std::optional<std::string> arg;
    std::string expectedEntry;
    std::string expectedInLog;
};
void PrintTo(const ThrowingCase& c, std::ostream* os) {
    *os << c.method;
}

class JniHostThrowing : public JniHostTest, public ::testing::WithParamInterface<ThrowingCase> {};

TEST_P(JniHostThrowing, TheExceptionIsClearedAndLogged) {
    const ThrowingCase& c = GetParam();
    // The result tells whether the method was run, not whether it finished normally. A caller
    // therefore cannot learn of the exception from it; only the log has it.
    EXPECT_TRUE(m_host.callStatic(kTestActivity, c.method, c.signature, c.arg)) << "the method did run";
    EXPECT_FALSE(m_env->ExceptionCheck());
    EXPECT_THAT(test::takeJavaLog(), ElementsAre(c.expectedEntry));
    ASSERT_EQ(m_logLines.size(), 1u);
    EXPECT_THAT(m_logLines[0], HasSubstr(c.method));
    EXPECT_THAT(m_logLines[0], HasSubstr(c.expectedInLog));
    // Most JNI functions must not be called while an exception is pending, so this call would go
    // wrong if the bridge had only logged the exception.
    expectNextCallWorks();
}

// The second row sends an emoji out as the argument and gets it back in the exception's message.
// This covers the way from a Java string to the log as well, where the character must come out as
// the same four UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Methods, JniHostThrowing,
    ::testing::Values(ThrowingCase{"failNow", kNoArg, std::nullopt, "failNow",
                                   "java.lang.RuntimeException: host failed"},
                      ThrowingCase{"failWith", kText, std::string("speech engine \xF0\x9F\x94\x87 gone"),
                                   "failWith:speech engine \xF0\x9F\x94\x87 gone",
                                   "java.lang.IllegalStateException: speech engine \xF0\x9F\x94\x87 gone"}),
    [](const auto& info) { return std::string(info.param.method); });

// --- texts arrive as the Java string the UTF-8 means ----------------------------------------

struct TextCase {
    // The bytes handed to the bridge and the UTF-16 units Java should hold. Both strings carry
    // their own length, so a NUL inside the text is kept.
    const char* name;
    std::string utf8;
    std::u16string expected;
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class JniHostText : public JniHostTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(JniHostText, ArrivesAsTheExpectedUtf16) {
    const TextCase& c = GetParam();
    EXPECT_TRUE(m_host.callStatic(kTestActivity, "PlayTextToSpeech", kText, c.utf8));
    EXPECT_FALSE(m_env->ExceptionCheck());
    // The entry is read back as UTF-16. Turning it into UTF-8 again could hide a wrong conversion
    // behind a matching wrong one.
    EXPECT_THAT(test::takeJavaLogUtf16(), ElementsAre(u"PlayTextToSpeech:" + c.expected));
}

// Valid text must arrive unchanged: F0 9F 8E B8 is U+1F3B8, which becomes the pair D83C DFB8. In
// broken text each bad piece becomes one U+FFFD. A cut-off sequence such as E2 82 counts as one
// piece, and the letter after it is kept. C0 cannot start a character, so C0 AF gives two; A0 may
// not follow ED, so ED A0 80 gives three.
INSTANTIATE_TEST_SUITE_P(
    Texts, JniHostText,
    ::testing::Values(TextCase{"Accents", "Tr\xC3\xA8s bien!", u"Tr\u00E8s bien!"},
                      TextCase{"FourByteEmoji", "Play the \xF0\x9F\x8E\xB8 now",
                               u"Play the \xD83C\xDFB8 now"},
                      TextCase{"EmbeddedNul", std::string("Do\0Re", 5), std::u16string(u"Do\0Re", 5)},
                      TextCase{"LoneContinuation", "x\x80y", u"x\uFFFDy"},
                      TextCase{"TruncatedAtEnd", "piano\xE2\x82", u"piano\uFFFD"},
                      TextCase{"TruncatedEmojiBeforeText", "\xF0\x9F\x8Epiano", u"\uFFFDpiano"},
                      TextCase{"OverlongSlash", "x\xC0\xAFy", u"x\uFFFD\uFFFDy"},
                      TextCase{"OverlongNul", "x\xC0\x80y", u"x\uFFFD\uFFFDy"},
                      TextCase{"ByteFF", "\xFFx", u"\uFFFDx"},
                      TextCase{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- threads and references -------------------------------------------------------------------

TEST_F(JniHostTest, ACallerThreadStaysAttached) {
    // The main test thread was attached by the VM; the bridge must not detach it.
    EXPECT_TRUE(m_host.callStatic(kTestActivity, "showMore", kNoArg, std::nullopt));
    // GetEnv succeeds only on an attached thread. Had the bridge detached this one, m_env would be
    // useless for every test that follows.
    JNIEnv* env = nullptr;
    EXPECT_EQ(test::testJvm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6), JNI_OK);
    EXPECT_EQ(env, m_env);
    test::takeJavaLog();
}

TEST_F(JniHostTest, AnUnattachedThreadIsAttachedForTheCallAndDetachedAfter) {
    bool called = false;
    // Starts with the value that would fail the check, as called does, so a worker that stops
    // early cannot pass by accident.
    jint afterwards = JNI_OK;
    std::thread worker([&] {
        JNIEnv* env = nullptr;
        // Confirms that the new thread begins without an environment; otherwise the test would not
        // exercise attaching at all. A fatal failure here ends only the lambda.
        ASSERT_EQ(test::testJvm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6), JNI_EDETACHED);
        called = m_host.callStatic(kTestActivity, "storeScreenName", kText, std::string("FromAnotherThread"));
        afterwards = test::testJvm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    });
    // The results are read only after the join, so the two threads do not touch them at the same
    // time.
    worker.join();
    EXPECT_TRUE(called);
    EXPECT_EQ(afterwards, JNI_EDETACHED);
    EXPECT_THAT(test::takeJavaLog(), ElementsAre("storeScreenName:FromAnotherThread"));
}

TEST_F(JniHostTest, ManyCallsLeakNoLocalReferences) {
    // Checked JNI warns once a thread holds more local references than it planned for; every
    // path of the bridge runs well past that, and the fixture fails on any such warning.
    for (int i = 0; i < 100; ++i) {
        m_host.callStatic(kTestActivity, "storeScreenName", kText, std::string("MainScreen"));
        m_host.callStatic(kTestActivity, "showMore", kNoArg, std::nullopt);
        m_host.callStatic(kTestActivity, "failWith", kText, std::string("again"));
        m_host.callStatic(kTestActivity, "showRewardedVideo", kNoArg, std::nullopt);
        m_host.callStatic("org/tunaloo/missing/AppActivity", "showMore", kNoArg, std::nullopt);
    }
    // Three of the five calls in a round reach Java, including the one that throws, so 100 rounds
    // leave 300 entries. The two failed lookups leave none.
    EXPECT_EQ(test::takeJavaLog().size(), 300u);
}

// The fixture's checked-JNI watch must itself be able to fail, or the tests above prove nothing.
// The leak happens on a thread of its own, so the main thread's warning threshold stays as it was.
TEST(JvmFixture, CheckedJniReportsLeakedLocalReferences) {
    // Uses a plain test without the fixture, whose TearDown would fail on the very report wanted
    // here.
    test::takeJvmMessages();
    std::thread leaker([] {
        JavaVM* vm = test::testJvm();
        JNIEnv* env = nullptr;
        ASSERT_EQ(vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr), JNI_OK);
        // JNI promises room for at least 16 local references unless more is asked for, and 40 go
        // well past that.
        for (int i = 0; i < 40; ++i)
            env->FindClass(kTestActivity); // deliberately never deleted
        // Detaching ends the thread's local references, so the leak does not outlive the worker.
        vm->DetachCurrentThread();
    });
    leaker.join();
    const std::vector<std::string> messages = test::takeJvmMessages();
    const bool reported = std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
        return m.find("JNI local refs") != std::string::npos;
    });
    // The JDK 17 VM the build installs counts local references; later VMs dropped that report.
    if (!reported && test::testEnv()->GetVersion() > JNI_VERSION_10)
        GTEST_SKIP() << "this VM's checked JNI does not count local references";
    // Without a report this line is reached only on a VM with JNI version 10 or lower, where the
    // silence counts as a failure; newer ones have been skipped above.
    EXPECT_TRUE(reported);
}

TEST(JvmFixture, CheckedJniReportsACallWithAnExceptionPending) {
    JNIEnv* env = test::testEnv();
    ASSERT_NE(env, nullptr);
    test::takeJvmMessages();
    // The failed lookup leaves its Java error pending, and it is deliberately not cleared before
    // the next call.
    EXPECT_EQ(env->FindClass("org/tunaloo/missing/AppActivity"), nullptr);
    jclass found = env->FindClass(kTestActivity); // the misuse: a JNI call with the error still pending
    env->ExceptionClear();
    // The result of a call made with an error pending cannot be relied on, so found may be null or
    // a real reference, and only a real one is released.
    if (found) env->DeleteLocalRef(found);
    EXPECT_THAT(test::takeJvmMessages(), ::testing::Contains(HasSubstr("exception pending")));
}

} // namespace
} // namespace tunaloo
