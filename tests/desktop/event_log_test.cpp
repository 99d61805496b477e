// The event log's lines: the exact formats testers read.
#include <sstream>

#include <gtest/gtest.h>

#include "desktop/event_log.h"
#include "desktop/json.h"
#include "engine/director/director.h"
#include "engine/headless/headless.h"
#include "engine/nodes/label.h"
#include "engine/nodes/sprite.h"
#include "game/app/game_state.h"

using desktop::EventLog;

namespace {

// Members are built in the order they stand: the director first, then the stream, then the log
// that writes to it. No time passes unless a test runs frames, so events are stamped 0.000 by
// default.
struct LogFixture : testing::Test {
    eng::Headless headless; // a fresh director: the clock at 0
    std::ostringstream out;
    EventLog log{out};
    // Returns what was logged since the last call and empties the stream, so each check sees only
    // new lines.
    std::string take() {
        std::string s = out.str();
        out.str("");
        return s;
    }
};

TEST(Json, StringsAreEscapedAndAlwaysValidUtf8) {
    struct Row {
        std::string in, out;
    };
    const Row rows[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
        {"caf\xc3\xa9 \xe2\x99\xaa", "\"caf\xc3\xa9 \xe2\x99\xaa\""},  // UTF-8 kept as it is
        {"bad \xff byte", "\"bad \\ufffd byte\""},
        {"cut \xe2\x99", "\"cut \\ufffd\\ufffd\""},
        {"overlong \xc0\xaf", "\"overlong \\ufffd\\ufffd\""},
        {"surrogate \xed\xa0\x80", "\"surrogate \\ufffd\\ufffd\\ufffd\""},
    };
    for (const Row& r : rows) EXPECT_EQ(desktop::jsonString(r.in), r.out) << r.in;
}

TEST(Json, NumbersHaveAtMostThreeDecimalsAndNoNegativeZero) {
    struct Row {
        double in;
        const char* out;
    };
    // Rounding comes before the sign is written, so -0.0001 becomes 0 and not -0. Large values are
    // written without an exponent. Infinity and NaN become null because JSON has no number for
    // them.
    const Row rows[] = {{0, "0"},           {512, "512"},         {0.5, "0.5"},          {-3.25, "-3.25"},
                        {511.99997, "512"}, {0.1234, "0.123"},    {-0.0001, "0"},        {-0.0, "0"},
                        {1e7, "10000000"},  {1.0 / 0.0, "null"},  {std::nan(""), "null"}};
    for (const Row& r : rows) EXPECT_EQ(desktop::jsonNumber(r.in), r.out) << r.in;
    EXPECT_EQ(desktop::jsonTime(0), "0.000");
    // Times keep all three decimals, unlike jsonNumber: 5 + 1/120 is 5.00833 and becomes 5.008,
    // and zero is 0.000.
    EXPECT_EQ(desktop::jsonTime(5.0 + 1.0 / 120), "5.008");
    // Expects the shortest digits that still identify the float. 0.9f prints as 0.9, while a third
    // needs eight digits, 0.33333334.
    EXPECT_EQ(desktop::jsonExact(0.9f), "0.9");
    EXPECT_EQ(desktop::jsonExact(0.1f + 0.2f), "0.3");
    EXPECT_EQ(desktop::jsonExact(1.0f / 3.0f), "0.33333334");
    EXPECT_EQ(desktop::jsonExact(-0.0f), "0");
}

// The whole output is compared as one string, so the order of the events and of the keys within a
// line is fixed along with the format.
TEST_F(LogFixture, EveryKindOfEventHasItsFormat) {
    using Op = eng::AudioCall::Op;
    std::string arg = "Tap the \"drum\"";
    log.scene("MainScreen", 0.5f);
    log.host("PlayTextToSpeech", &arg);
    // A null argument leaves the "arg" key out altogether instead of writing an empty string.
    log.host("showMore", nullptr);
    // Fields not named here keep their defaults. A line carries only what its operation needs:
    // play writes file, loop and id, while stop writes the id alone.
    log.audio({.op = Op::EffectPlay, .file = "pop_13.mp3", .loop = false, .id = 4});
    log.audio({.op = Op::EffectStop, .id = 4});
    log.audio({.op = Op::EffectStopAll});
    log.audio({.op = Op::EffectPauseAll});
    log.audio({.op = Op::EffectResumeAll});
    log.audio({.op = Op::MusicPlay, .file = "bg.mp3", .loop = true});
    log.audio({.op = Op::MusicStop});
    log.audio({.op = Op::MusicPause});
    log.audio({.op = Op::MusicResume});
    log.audio({.op = Op::MusicVolume, .value = 0.1f});
    log.audio({.op = Op::Shutdown}); // not an event
    // The C++ type held in value decides the "type" field, which is why the literals below are
    // spelled as int32_t, float and std::string.
    log.store({.flush = false, .key = "rectads", .value = false});
    log.store({.flush = false, .key = "n", .value = int32_t(-7)});
    log.store({.flush = false, .key = "scaleRate", .value = 0.9f});
    log.store({.flush = false, .key = "CLASSNAME", .value = std::string("MainScreen")});
    log.store({.flush = true, .key = {}, .value = {}});
    // Coordinates are rounded to three decimals, so 511.99997 is logged as 512.
    log.particles("success (7).plist", {511.99997f, -2.5f});
    log.url("market://details?id=x");
    log.end();
    log.missing("nope.png");
    log.ready(12);
    EXPECT_EQ(take(),
              "{\"t\":0.000,\"ev\":\"scene\",\"name\":\"MainScreen\",\"fade\":0.5}\n"
              "{\"t\":0.000,\"ev\":\"host\",\"method\":\"PlayTextToSpeech\",\"arg\":\"Tap the \\\"drum\\\"\"}\n"
              "{\"t\":0.000,\"ev\":\"host\",\"method\":\"showMore\"}\n"
              "{\"t\":0.000,\"ev\":\"sfx\",\"op\":\"play\",\"file\":\"pop_13.mp3\",\"loop\":false,\"id\":4}\n"
              "{\"t\":0.000,\"ev\":\"sfx\",\"op\":\"stop\",\"id\":4}\n"
              "{\"t\":0.000,\"ev\":\"sfx\",\"op\":\"stopAll\"}\n"
              "{\"t\":0.000,\"ev\":\"sfx\",\"op\":\"pauseAll\"}\n"
              "{\"t\":0.000,\"ev\":\"sfx\",\"op\":\"resumeAll\"}\n"
              "{\"t\":0.000,\"ev\":\"music\",\"op\":\"play\",\"file\":\"bg.mp3\",\"loop\":true}\n"
              "{\"t\":0.000,\"ev\":\"music\",\"op\":\"stop\"}\n"
              "{\"t\":0.000,\"ev\":\"music\",\"op\":\"pause\"}\n"
              "{\"t\":0.000,\"ev\":\"music\",\"op\":\"resume\"}\n"
              "{\"t\":0.000,\"ev\":\"music\",\"op\":\"volume\",\"value\":0.1}\n"
              "{\"t\":0.000,\"ev\":\"store\",\"op\":\"set\",\"key\":\"rectads\",\"type\":\"bool\",\"value\":false}\n"
              "{\"t\":0.000,\"ev\":\"store\",\"op\":\"set\",\"key\":\"n\",\"type\":\"int\",\"value\":-7}\n"
              "{\"t\":0.000,\"ev\":\"store\",\"op\":\"set\",\"key\":\"scaleRate\",\"type\":\"float\",\"value\":0.9}\n"
              "{\"t\":0.000,\"ev\":\"store\",\"op\":\"set\",\"key\":\"CLASSNAME\",\"type\":\"string\",\"value\":\"MainScreen\"}\n"
              "{\"t\":0.000,\"ev\":\"store\",\"op\":\"flush\"}\n"
              "{\"t\":0.000,\"ev\":\"particles\",\"file\":\"success (7).plist\",\"x\":512,\"y\":-2.5}\n"
              "{\"t\":0.000,\"ev\":\"url\",\"url\":\"market://details?id=x\"}\n"
              "{\"t\":0.000,\"ev\":\"end\"}\n"
              "{\"t\":0.000,\"ev\":\"missing\",\"file\":\"nope.png\"}\n"
              "{\"t\":0.000,\"ev\":\"ready\",\"line\":12}\n");
}

TEST_F(LogFixture, TimeIsSimulatedSecondsWithThreeDecimals) {
    // At 60 frames a second, 61 frames are 1.01667 seconds, logged as 1.017.
    headless.frames(61);
    log.end();
    EXPECT_EQ(take(), "{\"t\":1.017,\"ev\":\"end\"}\n");
}

TEST_F(LogFixture, DumpHoldsTheTreeWithWorldBoxes) {
    auto scene = eng::Scene::create();
    auto parent = eng::Node::create();
    // A parent that is moved and scaled in x only makes local and world coordinates differ, and
    // differently for each axis.
    parent->setPosition(100, 50);
    parent->setScale(2, 1);
    auto sprite = eng::Sprite::create("no-such-image.png"); // size 0: the box is a point
    // In world terms the sprite lands at x = 100 + 10 * 2 = 120 and y = 50 + 20 * 1 = 70. The dump
    // gives the local position in x and y and the world position in box.
    sprite->setPosition(10, 20);
    sprite->setTag(3);
    sprite->setOpacity(254);
    sprite->setRotation(45);
    sprite->setLocalZOrder(-2);
    sprite->setVisible(false);
    // The 200 by 40 label is centred on the parent's origin. Scaled, it is 400 wide, so its box
    // starts at x = 100 - 200 = -100 and y = 50 - 20 = 30.
    auto* label = parent->addChild(eng::Label::createWithTTF("Hi \"you\"", "no-such-font.ttf", 20, {200, 40}));
    label->setPosition(0, 0);
    // Ownership moves to the parent, so the sprite is set up before this call. It is added after
    // the label but appears first in the dump, because children are listed by z order and -2 comes
    // before 0.
    parent->addChild(std::move(sprite), -2);
    scene->addChild(std::move(parent));
    // The scene reports an anchor of 0.5, yet its box starts at 0,0: the anchor does not shift a
    // scene as it shifts the label.
    EXPECT_EQ(EventLog::nodeJson(*scene),
              "{\"type\":\"Scene\",\"x\":0,\"y\":0,\"z\":0,\"tag\":-1,\"visible\":true,\"opacity\":255,\"scaleX\":1,"
              "\"scaleY\":1,\"rotation\":0,\"anchorX\":0.5,\"anchorY\":0.5,\"box\":[0,0,1024,768],\"actions\":0,"
              "\"children\":[{\"type\":\"Node\",\"x\":100,\"y\":50,\"z\":0,\"tag\":-1,\"visible\":true,\"opacity\":255,"
              "\"scaleX\":2,\"scaleY\":1,\"rotation\":0,\"anchorX\":0,\"anchorY\":0,\"box\":[100,50,0,0],\"actions\":0,"
              "\"children\":["
              "{\"type\":\"Sprite\",\"image\":\"no-such-image.png\",\"x\":10,\"y\":20,\"z\":-2,\"tag\":3,\"visible\":false,"
              "\"opacity\":254,\"scaleX\":1,\"scaleY\":1,\"rotation\":45,\"anchorX\":0.5,\"anchorY\":0.5,"
              "\"box\":[120,70,0,0],\"actions\":0,\"children\":[]},"
              "{\"type\":\"Label\",\"text\":\"Hi \\\"you\\\"\",\"x\":0,\"y\":0,\"z\":0,\"tag\":-1,\"visible\":true,"
              "\"opacity\":255,\"scaleX\":1,\"scaleY\":1,\"rotation\":0,\"anchorX\":0.5,\"anchorY\":0.5,"
              "\"box\":[-100,30,400,40],\"actions\":0,\"children\":[]}]}]}");
}

TEST_F(LogFixture, StateListsEveryVariableWithArraysAsArrays) {
    // The game variables are global, so they are reset before the test to get known values and
    // again at the end to leave nothing behind for later tests.
    tunaloo::resetGameState();
    tunaloo::WhichItems[1] = 7;
    tunaloo::isRepairLevel = true;
    tunaloo::AndroidJniPackage = "a/\"b\"";
    std::string vars = EventLog::variablesJson();
    // rfind with position 0 can match only at the start, so this checks the opening of the object.
    // The search for the last variables below includes the closing brace and so pins the end.
    EXPECT_EQ(vars.rfind("{\"whichLevel\":1,\"WhichMainLevel\":0,\"isPlayLevel\":false,\"isRepairLevel\":true,", 0), 0u) << vars;
    EXPECT_NE(vars.find("\"WhichItems\":[0,7,0,"), std::string::npos);
    EXPECT_NE(vars.find("\"AndroidJniPackage\":\"a/\\\"b\\\"\""), std::string::npos);
    EXPECT_NE(vars.find("\"strVocalLang\":\"en-us\",\"buttondistance\":70,\"HightY\":0}"), std::string::npos);
    // Every variable is there, and every array with all its elements.
    for (const auto& v : tunaloo::gameVariables()) EXPECT_NE(vars.find(std::string("\"") + v.name + "\":"), std::string::npos);
    // Cuts out the text from the key up to the first closing bracket. 59 commas separate 60
    // elements; the count holds as long as no element contains a comma or a bracket.
    size_t open = vars.find("\"str_priceTag\":[");
    size_t close = vars.find(']', open);
    std::string prices = vars.substr(open, close - open);
    EXPECT_EQ(std::count(prices.begin(), prices.end(), ','), 59);
    tunaloo::resetGameState();
}

} // namespace
