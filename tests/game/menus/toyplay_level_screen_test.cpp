// The instrument select: pages and their show, arrows, busy markers, picking an entry, the
// interstitial rule, the store links and the ways back.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/nodes/sprite.h"
#include "engine/particles/particle_system.h"
#include "game/app/game_state.h"
#include "game/menus/Toyplaylevelscreen.h"
#include "game/menus/store_links.h"
#include "game/testing/game_session.h"
#include "menu_test_support.h"

using namespace tunaloo;
using eng::AudioCall;
using Screen = Toyplaylevelscreen;

namespace {

// Opens the instrument list on the page that whichLevel selects, lets the page show run, then taps
// icons and arrows and reads back flags, sounds, host calls, opened links and scene changes. Icon
// taps are refused for 2.8 s after opening or after an arrow and for 2.6 s after a pick, so most
// tests settle first; the last arrow is back at 3.4 s, which 3.5 s covers. An icon counts as shown
// when its scale is above zero. The log sink and the store links outlive a test and are put back
// in TearDown, while the table tests call static functions without a session.
constexpr double kShowDone = 3.5; // the first page show and its arrows are over by then

// SetUp does not open the screen, so that a test can set whichLevel and other flags beforehand.
struct ListTest : ::testing::Test {
    GameSession game;
    std::vector<std::string> logLines;

    void SetUp() override {
        eng::setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it must be removed before the fixture is destroyed.
        eng::setLogSink({});
        // Back to the default links, so that a test that replaces them does not affect the next
        // one.
        storeLinks() = {};
    }
    // Opens the list on the page of `entry`.
    void openOn(int entry) {
        // Must be set before opening, since the screen takes its first page from it.
        whichLevel = entry;
        ASSERT_TRUE(game.open("Toyplaylevelscreen"));
    }
    void openSettled(int entry) {
        openOn(entry);
        game.advance(kShowDone);
    }
    eng::Node* icon(int n) { return game.find(eng::format("LS_Levels_%d.png", n)); }
    // Both arrows use the same image, so they are told apart by their order in the search result:
    // next comes first, previous second. at() throws if one is not there.
    eng::Node* next() { return game.findAll("Toyplay_lvlNxt.png").at(0); }
    eng::Node* previous() { return game.findAll("Toyplay_lvlNxt.png").at(1); }
    // Taps the point where the icon is now, so the screen itself decides which icon, if any, takes
    // the tap.
    void tapIcon(int n) { game.tap(game.centre(icon(n))); }
    // Goes by scale and not by position, so entry 28, parked far off the screen, is in the list
    // when page 4 is up.
    std::vector<int> shownEntries() {
        std::vector<int> out;
        for (int n = 1; n <= Screen::kEntries; ++n)
            if (icon(n)->scaleX() > 0) out.push_back(n);
        return out;
    }
    static std::vector<int> range(int a, int b) {
        std::vector<int> v;
        for (int i = a; i <= b; ++i)
            v.push_back(i);
        return v;
    }
    // An entry of 1..27 whose scene is not built yet, or 0.
    static int unbuiltEntry() {
        // Stops at 27 because targetOf gives null from 28 on, and a null name cannot be looked up.
        for (int n = 1; n <= 27; ++n)
            if (!isSceneRegistered(Screen::targetOf(n))) return n;
        return 0;
    }
};

// The longer side decides: 170 / 270 is about 0.63, while 170 / 210 would let the height stick out
// of the box.
const float kIconRest = 170.0f / 270.0f; // the placeholder icons are 210 x 270
const float kIconBig = 190.0f / 270.0f;

TEST(ListTable, PagesAndTargetsOfTheEntries) {
    const struct {
        int entry, page;
        const char* target;
    } rows[] = {{0, 0, nullptr},           {1, 1, "Pod_Piano"},       {2, 1, "Unicorn_Piano"},
                {8, 1, "Xylophone"},       {9, 2, "Radio_Piano"},     {14, 2, "Drum_Piano"},
                {15, 2, "Toy1LevelPlay"},  {16, 2, "Toy2LevelPlay"},  {17, 3, "Toy3LevelPlay"},
                {24, 3, "Toy10LevelPlay"}, {25, 4, "Toy11LevelPlay"}, {27, 4, "Toy13LevelPlay"},
                {28, 4, nullptr},          {29, 4, nullptr},          {30, 4, nullptr},
                {31, 0, nullptr},          {33, 0, nullptr},          {-1, 0, nullptr}};
    for (auto& r : rows) {
        EXPECT_EQ(Screen::pageOf(r.entry), r.page) << r.entry;
        // EXPECT_STREQ compares the text and accepts null on both sides, as the rows without a
        // target need.
        EXPECT_STREQ(Screen::targetOf(r.entry), r.target) << r.entry;
    }
}

TEST(ListTable, ScaleFactorFitsTheImageIntoTheBoxUniformly) {
    const struct {
        eng::Size box, image;
        float expected;
    } rows[] = {{{170, 170}, {210, 270}, 170.0f / 270},
                {{190, 190}, {300, 100}, 190.0f / 300},
                {{170, 170}, {85, 85}, 2.0f},
                {{170, 170}, {0, 270}, 0.0f},
                {{170, 170}, {210, 0}, 0.0f}};
    for (auto& r : rows)
        EXPECT_FLOAT_EQ(Screen::getScaleFacter(r.box, r.image), r.expected);
}

TEST(StoreLinkRule, OnlyTheStoresOwnFormsCount) {
    const struct {
        const char* url;
        bool ok;
    } rows[] = {{"market://details?id=org.tunaloo.toyshop", true},
                {"https://play.google.com/store/apps/details?id=com.example.app_2", true},
                {StoreLinks::kDefaultFirst, true},
                {StoreLinks::kDefaultSecond, true},
                {"market://details?id=", false},
                {"market://details?id=single", false},
                {"market://details?id=org..tunaloo", false},
                {"market://details?id=org.1tunaloo", false},
                {"market://details?id=org.tunaloo&url=http://evil.example", false},
                {"market://details?id=org.tunaloo/../x", false},
                {"http://play.google.com/store/apps/details?id=org.tunaloo.x", false},
                {"https://play.google.com.evil.example/store/apps/details?id=org.tunaloo.x", false},
                {"https://evil.example/?https://play.google.com/store/apps/details?id=a.b", false},
                {"javascript:alert(1)", false},
                {"file:///sdcard/x.apk", false},
                {"", false}};
    for (auto& r : rows)
        EXPECT_EQ(isStoreLink(r.url), r.ok) << r.url;
}

TEST_F(ListTest, SetUpReportsTheScreenClearsRepairAndSpeaksThePrompt) {
    isRepairLevel = true;
    // Starts as true so that a report that never comes fails the test too.
    bool repairAtReport = true;
    recordingHost()->setListener([&](const HostCall& c) {
        if (c.method == "storeScreenName") repairAtReport = isRepairLevel;
    });
    openOn(1);
    recordingHost()->setListener({});
    EXPECT_FALSE(repairAtReport);
    // The reported name has a capital L that the registered scene name lacks, so the two are not
    // interchangeable.
    EXPECT_EQ(game.hostArgs("storeScreenName"), (std::vector<std::string>{"ToyplayLevelscreen"}));
    game.advance(0.15);
    EXPECT_TRUE(game.hostArgs("PlayTextToSpeech").empty());
    game.advance(0.05);
    EXPECT_EQ(game.hostArgs("PlayTextToSpeech"), (std::vector<std::string>{"Select a Instrument"}));
    EXPECT_TRUE(game.missingAssets().empty());
}

TEST_F(ListTest, NodesOfTheFrame) {
    openOn(1);
    const struct {
        const char* image;
        eng::Vec2 pos;
    } rows[] = {{"Toyplay_LvlScreen.png", {512, 384}},
                {"ToyPlay_title.png", {512, 611}},
                {"btn_more.png", {974, 600}},
                {"btn_back.png", {50, 600}}};
    for (auto& r : rows) {
        ASSERT_NE(game.find(r.image), nullptr) << r.image;
        EXPECT_EQ(game.find(r.image)->position(), r.pos) << r.image;
    }
    EXPECT_EQ(next()->position(), (eng::Vec2{812, 613}));
    EXPECT_EQ(previous()->position(), (eng::Vec2{225, 613}));
    EXPECT_FALSE(next()->isFlippedX());
    // The arrows share one image, and mirroring it makes the second point the other way.
    EXPECT_TRUE(previous()->isFlippedX());
    // Arrows and icons start at scale 0 and are brought in by the page show, so these checks come
    // before any time passes.
    EXPECT_EQ(next()->scaleX(), 0.0f);
    EXPECT_EQ(icon(1)->position(), (eng::Vec2{161, 436}));
    EXPECT_EQ(icon(28)->position(), (eng::Vec2{20000, 20000}));
    for (int n = 1; n <= Screen::kEntries; ++n)
        EXPECT_EQ(icon(n)->scaleX(), 0.0f) << n;
    eng::Node* more = game.find("btn_more.png");
    // One swing takes 2 s, so the turn at 2.5 s is the same as at 0.5 s.
    const struct {
        double at;
        float rotation;
    } turns[] = {{0.5, -10}, {1.0, 0}, {1.5, 10}, {2.0, 0}, {2.5, -10}};
    double now = 0;
    for (auto& t : turns) {
        game.advance(t.at - now);
        now = t.at;
        EXPECT_NEAR(more->rotation(), t.rotation, 1e-3) << t.at;
    }
}

TEST_F(ListTest, StartsOnThePageOfTheLastEntryWithItsArrows) {
    const struct {
        int which;
        std::vector<int> shown;
        uint8_t next, previous;
    } rows[] = {{1, range(1, 8), 255, 150},   {8, range(1, 8), 255, 150},    {9, range(9, 16), 255, 255},
                {16, range(9, 16), 255, 255}, {20, range(17, 24), 255, 255}, {25, range(25, 30), 150, 255},
                {30, range(25, 30), 150, 255}};
    for (auto& r : rows) {
        openSettled(r.which);
        EXPECT_EQ(shownEntries(), r.shown) << r.which;
        EXPECT_EQ(next()->opacity(), r.next) << r.which;
        EXPECT_EQ(previous()->opacity(), r.previous) << r.which;
        EXPECT_NEAR(next()->scaleX(), 1.0f, 1e-4) << r.which;
        EXPECT_NEAR(previous()->scaleX(), 1.0f, 1e-4) << r.which;
        for (int n : r.shown) {
            EXPECT_NEAR(icon(n)->scaleX(), kIconRest, 1e-4) << n;
            EXPECT_NEAR(icon(n)->rotation(), 360, 1e-3) << n; // turning "to 720" is one full turn
        }
    }
}

TEST_F(ListTest, AnEntryOutsideTheListShowsNoIcons) {
    // These numbers map to page 0, which holds no entries.
    for (int which : {0, 31, 33}) {
        openSettled(which);
        EXPECT_TRUE(shownEntries().empty()) << which;
        // The previous arrow cannot take the page below the first.
        game.tap(game.centre(previous()));
        game.advance(kShowDone);
        EXPECT_TRUE(shownEntries().empty()) << which;
    }
}

TEST_F(ListTest, PageShowStaggersTheIconsAndBringsTheArrowsBackAfterTheLast) {
    openOn(1);
    for (int k = 0; k < 8; ++k) {
        double start = 0.5 + 0.5 + 0.25 * k; // the show runs 0.5 s after set-up
        SCOPED_TRACE(k);
        // Opened again for each icon, because the icons' shows overlap and time cannot be turned
        // back. Icon 4 (k = 3) starts at 1.75 s, while icon 3 is still moving.
        openOn(1);
        // One frame before its start the icon must still have no size; this pins the start to the
        // frame.
        game.advance(start - 1.0 / 60);
        EXPECT_EQ(icon(k + 1)->scaleX(), 0.0f);
        game.advance(1.0 / 60 + 0.15);
        EXPECT_NEAR(icon(k + 1)->rotation(), 180, 1e-3); // one full turn in 0.3 s
        game.advance(0.15);
        // The icon first grows to fit the 190 box, 0.3 s after its start, and then settles into
        // the 170 box within the next 0.3 s.
        EXPECT_NEAR(icon(k + 1)->scaleX(), kIconBig, 1e-3);
        EXPECT_NEAR(icon(k + 1)->scaleY(), kIconBig, 1e-3);
        game.advance(0.3);
        EXPECT_NEAR(icon(k + 1)->scaleX(), kIconRest, 1e-4);
        EXPECT_NEAR(icon(k + 1)->rotation(), 360, 1e-3);
    }
    // a = 0.5 + 0.25 x 8 icons; previous: out 0.1, wait a + 0.1, in 0.1; next: out 0.2, same.
    openOn(1);
    // This comes to 3.25 s, with the previous arrow halfway in. It is full at 3.3 s, and the next
    // arrow, which took 0.1 s longer to shrink, follows at 3.4 s.
    game.advance(0.5 + 0.1 + 2.6 + 0.05);
    EXPECT_LT(previous()->scaleX(), 1.0f);
    game.advance(0.05);
    EXPECT_NEAR(previous()->scaleX(), 1.0f, 1e-4);
    EXPECT_LT(next()->scaleX(), 1.0f);
    game.advance(0.1);
    EXPECT_NEAR(next()->scaleX(), 1.0f, 1e-4);
}

TEST_F(ListTest, IconTapsAreIgnoredForTheFirstTwoPointEightSeconds) {
    openOn(1);
    game.advance(2.7); // icon 1 finished its show long ago; the background still marks busy
    // Rules out the other reason for a refused tap, the icon's own movement, so that only the
    // list's lock is tested.
    ASSERT_EQ(icon(1)->numberOfRunningActions(), 0);
    tapIcon(1);
    game.advance(0.1);
    EXPECT_TRUE(game.effectsPlayed().empty());
    EXPECT_TRUE(game.particles().empty());
    EXPECT_FALSE(isPlayLevel);
    tapIcon(1);
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"playful_reveal_melodic_15.mp3"}));
}

TEST_F(ListTest, IconTapsAreIgnoredWhileTheIconItselfIsMoving) {
    openSettled(1);
    // The list is free again by now. A plain delay moves nothing, yet it is a running action, and
    // that alone makes the icon refuse the tap.
    icon(2)->runAction(eng::delay(1.0f));
    tapIcon(2);
    EXPECT_TRUE(game.effectsPlayed().empty());
}

TEST_F(ListTest, ATapOnTheSpotOfAHiddenIconPicksTheShownOne) {
    openSettled(9);
    // Entry 1's spot (page 1) lies inside entry 9's icon; entry 1 is shrunk to nothing.
    eng::Vec2 spot = icon(1)->position();
    ASSERT_TRUE(icon(9)->worldBoundingBox().contains(spot));
    game.tap(spot);
    EXPECT_EQ(whichLevel, 9);
}

TEST_F(ListTest, PickingAnEntryBurstsHopsSetsTheFlagsAndFadesToItsScene) {
    menutest::standInFor("Pod_Piano");
    openSettled(1);
    isRepairLevel = true;
    // Off the icon's centre on purpose, to show that the burst appears where the finger was.
    eng::Vec2 touch = game.centre(icon(1)) + eng::Vec2{20, -30};
    game.tap(touch);
    ASSERT_EQ(game.particles().size(), 1u);
    EXPECT_EQ(game.particles()[0].file, "fireworksParticles.plist");
    EXPECT_EQ(game.particles()[0].world, touch);
    eng::ParticleSystem* burst = nullptr;
    for (eng::Node* n : game.nodes())
        if (auto* p = dynamic_cast<eng::ParticleSystem*>(n)) burst = p;
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->localZOrder(), 20);
    EXPECT_FLOAT_EQ(burst->scaleX(), 0.5f);
    EXPECT_FLOAT_EQ(burst->duration(), 0.5f);
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"playful_reveal_melodic_15.mp3"}));
    EXPECT_EQ(whichLevel, 1);
    EXPECT_TRUE(isPlayLevel);
    EXPECT_FALSE(isRepairLevel);

    // The list was opened directly, so the splash has not started any music; without this there
    // would be nothing to pause.
    eng::audio().playBackgroundMusic("bg-music-tunaloo.mp3", true);
    game.advance(0.1);
    // The icon rests at y = 436 and the hop takes 0.2 s, so 0.1 s is its middle. Music and scene
    // are still unchanged at this point and switch once the hop is over.
    EXPECT_GT(icon(1)->positionY(), 436 + 20.0f); // mid-hop
    EXPECT_EQ(game.sceneName(), "Toyplaylevelscreen");
    EXPECT_FALSE(game.audio().musicPaused());
    game.advance(0.1);
    game.frames(1);
    EXPECT_TRUE(game.audio().musicPaused());
    EXPECT_EQ(game.sceneName(), "Pod_Piano");
    EXPECT_FLOAT_EQ(game.sceneChanges().back().fade, 0.5f);
}

TEST_F(ListTest, InterstitialOnEveryEntryButTheFirstStoreLinksAndPlayNotCounting) {
    for (int n : {1, 2, 3})
        menutest::standInFor(Screen::targetOf(n));
    struct Step {
        bool viaModeSelect; // choose play on the mode select first
        int entry;
        int counterAfter;
        bool interstitial;
    };
    // Choosing play on the way does not count, so entry 1 makes the counter 1 with no interstitial
    // and entry 2 makes it 2 with one. The two store links leave it at 2, and entry 3 then makes
    // it 3.
    const Step steps[] = {{true, 1, 1, false},
                          {true, 2, 2, true},
                          {false, 29, 2, false},
                          {false, 30, 2, false},
                          {true, 3, 3, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.entry);
        if (s.viaModeSelect) {
            ASSERT_TRUE(game.open("MainLevelScreen"));
            game.advance(0.25);
            ASSERT_TRUE(game.tapOn("MLS_Lvl1.png"));
            // Allows for the 0.5 s fade and then the page show. Play sets whichLevel to 1, so page
            // 1 with entries 1 to 3 is up.
            game.advance(0.5 + kShowDone);
            ASSERT_EQ(game.sceneName(), "Toyplaylevelscreen");
        } else {
            // Store links sit on the last page, so the list is opened there directly.
            openSettled(s.entry);
        }
        size_t before = game.hostArgs("showInterstitial").size();
        tapIcon(s.entry);
        game.advance(0.2);
        game.frames(2);
        EXPECT_EQ(ads_counter, s.counterAfter);
        EXPECT_EQ(game.hostArgs("showInterstitial").size() - before, s.interstitial ? 1u : 0u);
    }
}

TEST_F(ListTest, AnEntryNotBuiltYetOpensNothingButStillPausesAndCounts) {
    int n = unbuiltEntry();
    if (n == 0) GTEST_SKIP() << "every entry's scene is built";
    // Starting from 1, this pick makes the counter 2, the first value at which an interstitial is
    // due.
    ads_counter = 1;
    openSettled(n);
    tapIcon(n);
    game.advance(0.2);
    game.frames(2);
    EXPECT_EQ(whichLevel, n);
    EXPECT_EQ(menutest::audioCount(game, AudioCall::Op::MusicPause), 1);
    EXPECT_EQ(ads_counter, 2);
    EXPECT_EQ(game.hostArgs("showInterstitial").size(), 1u);
    EXPECT_EQ(game.sceneName(), "Toyplaylevelscreen");
    // The single change is the opening of the list itself.
    EXPECT_EQ(game.sceneChanges().size(), 1u);
}

TEST_F(ListTest, ArrowsWalkThePagesAndStopAtBothEnds) {
    openSettled(1);
    struct Step {
        bool nextArrow;
        bool taken;
        std::vector<int> shown;
        uint8_t next, previous; // opacities afterwards
    };
    // Walks to the last page and back. At either end the arrow that leads nowhere makes no sound
    // and leaves the page and both opacities as they were.
    const Step steps[] = {{false, false, range(1, 8), 255, 150},  {true, true, range(9, 16), 255, 255},
                          {true, true, range(17, 24), 255, 255},  {true, true, range(25, 30), 150, 255},
                          {true, false, range(25, 30), 150, 255}, {false, true, range(17, 24), 255, 255},
                          {false, true, range(9, 16), 255, 255},  {false, true, range(1, 8), 255, 150},
                          {false, false, range(1, 8), 255, 150}};
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        size_t sounds = game.effectsPlayed().size();
        game.tap(game.centre(s.nextArrow ? next() : previous()));
        EXPECT_EQ(game.effectsPlayed().size() - sounds, s.taken ? 1u : 0u);
        // The page show has to finish before the next step, since arrow taps are ignored while it
        // runs.
        game.advance(kShowDone);
        EXPECT_EQ(shownEntries(), s.shown);
        EXPECT_EQ(next()->opacity(), s.next);
        EXPECT_EQ(previous()->opacity(), s.previous);
    }
}

TEST_F(ListTest, NextArrowShrinksAndClearsThePageAtOnce) {
    openSettled(1);
    game.tap(game.centre(next()));
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"pop_13.mp3"}));
    // Read in the same frame as the tap: next clears the old page within the tap itself, while
    // previous leaves that to the page show.
    EXPECT_TRUE(shownEntries().empty());
    game.advance(0.25);
    EXPECT_NEAR(next()->scaleX(), 0.0f, 1e-4);
    // Page 2 has a page before it, so the previous arrow is no longer dimmed.
    EXPECT_EQ(previous()->opacity(), 255);
}

TEST_F(ListTest, PreviousArrowShowsItsPageAfterATenthOfASecond) {
    openSettled(17);
    game.tap(game.centre(previous()));
    EXPECT_EQ(shownEntries(), range(17, 24)); // still shown until the page show clears them
    game.advance(0.1);
    game.frames(1);
    EXPECT_TRUE(shownEntries().empty());
    game.advance(kShowDone);
    EXPECT_EQ(shownEntries(), range(9, 16));
}

TEST_F(ListTest, IconTapsAreIgnoredForTwoPointEightSecondsAfterAnArrow) {
    openSettled(1);
    game.tap(game.centre(next()));
    game.advance(2.7);
    // Icon 9 stands still again, so the refusal just below comes from the lock that the arrow set.
    ASSERT_EQ(icon(9)->numberOfRunningActions(), 0);
    tapIcon(9);
    EXPECT_EQ(game.effectsPlayed().size(), 1u); // the arrow's pop only
    // 2.7 + 0.15 s make 2.85 s since the arrow, just past the lock.
    game.advance(0.15);
    tapIcon(9);
    EXPECT_EQ(game.effectsPlayed().back(), "playful_reveal_melodic_15.mp3");
}

TEST_F(ListTest, ArrowTapsAreIgnoredWhileThePageIsBusy) {
    openSettled(1);
    game.tap(game.centre(next()));
    // 2.7 s after the tap. If either arrow worked now, the list would end up on page 3 or page 1
    // and a second pop would be recorded.
    game.advance(kShowDone - 0.8); // page 2's show is still marked busy
    game.tap(game.centre(next()));
    game.tap(game.centre(previous()));
    game.advance(kShowDone);
    EXPECT_EQ(shownEntries(), range(9, 16));
    EXPECT_EQ(game.effectsPlayed().size(), 1u);
}

TEST_F(ListTest, LastPageShowsFiveTappableIconsAndParksEntry28) {
    openSettled(25);
    EXPECT_EQ(shownEntries(), range(25, 30));
    EXPECT_EQ(icon(28)->position(), (eng::Vec2{20000, 20000}));
    int onScreen = 0;
    for (int n = 25; n <= 30; ++n) {
        eng::Vec2 c = game.centre(icon(n));
        // The comparison adds 1 for an icon whose centre is inside the 1024 x 768 screen; of the
        // six entries only 28 falls outside.
        onScreen += c.x >= 0 && c.x <= 1024 && c.y >= 0 && c.y <= 768;
    }
    EXPECT_EQ(onScreen, 5);
}

TEST_F(ListTest, StoreLinkEntriesOpenTheirPagesAndLeaveThePlayerOnTheList) {
    const struct {
        int entry;
        const char* url;
    } rows[] = {{29, StoreLinks::kDefaultFirst}, {30, StoreLinks::kDefaultSecond}};
    for (auto& r : rows) {
        SCOPED_TRACE(r.entry);
        // The records carry over between the rows, so the second row would otherwise also see the
        // first link.
        game.clearRecords();
        int counter = ads_counter;
        openSettled(r.entry);
        tapIcon(r.entry);
        game.advance(0.15);
        // The link opens when the 0.2 s hop ends, not with the tap.
        EXPECT_TRUE(game.urls().empty());
        game.advance(0.05);
        EXPECT_EQ(game.urls(), (std::vector<std::string>{r.url}));
        game.advance(1.0);
        EXPECT_EQ(game.sceneName(), "Toyplaylevelscreen");
        // A store link does not leave the list, so the music goes on and the pick counts towards
        // no interstitial.
        EXPECT_EQ(menutest::audioCount(game, AudioCall::Op::MusicPause), 0);
        EXPECT_EQ(ads_counter, counter);
        EXPECT_TRUE(game.hostArgs("showInterstitial").empty());
    }
}

TEST_F(ListTest, StoreLinksCanBeSetAndOnlyStoreFormsAreOpened) {
    storeLinks().first = "https://play.google.com/store/apps/details?id=org.example.drums";
    storeLinks().second = "https://evil.example/download.apk";
    openSettled(29);
    tapIcon(29);
    game.advance(0.2);
    EXPECT_EQ(game.urls(), (std::vector<std::string>{storeLinks().first}));
    // 2.8 s after the first pick, past its 2.6 s lock, so the second tap is taken and only the
    // link is refused.
    game.advance(2.6);
    tapIcon(30);
    game.advance(0.3);
    EXPECT_EQ(game.urls().size(), 1u); // the second link was refused
    ASSERT_FALSE(logLines.empty());
    // The refused link is named in the last log line.
    EXPECT_NE(logLines.back().find("evil.example"), std::string::npos);
    EXPECT_EQ(game.sceneName(), "Toyplaylevelscreen");
}

TEST_F(ListTest, PickingMarksTheListBusyForTwoPointSixSeconds) {
    openSettled(29); // a store link: the list stays up to be tapped again
    tapIcon(29);
    game.advance(2.55);
    tapIcon(30);
    // Each accepted pick makes one burst, so the count tells whether a tap was taken: 2.55 s after
    // the pick it is not, at 2.65 s it is.
    EXPECT_EQ(game.particles().size(), 1u);
    game.advance(0.1);
    tapIcon(30);
    EXPECT_EQ(game.particles().size(), 2u);
}

TEST_F(ListTest, BackButtonLeavesThePlayActivityForTheModeSelect) {
    openOn(1);
    isPlayLevel = true;
    // Tapped right after opening: the lock on the icons does not hold back this button. The play
    // flag is cleared with the tap, before the 0.5 s press is over.
    game.tapOn("btn_back.png");
    EXPECT_FALSE(isPlayLevel);
    EXPECT_EQ(game.effectsPlayed(), (std::vector<std::string>{"pop_13.mp3"}));
    game.advance(0.45);
    game.frames(1);
    EXPECT_EQ(game.sceneName(), "Toyplaylevelscreen");
    game.advance(0.05);
    game.frames(1);
    EXPECT_EQ(game.sceneName(), "MainLevelScreen");
    EXPECT_FLOAT_EQ(game.sceneChanges().back().fade, 0.5f);
}

TEST_F(ListTest, MoreAsksTheHostAfterThePress) {
    openOn(1);
    game.tapOn("btn_more.png");
    game.advance(0.45);
    EXPECT_TRUE(game.hostArgs("showMore").empty());
    game.advance(0.05);
    EXPECT_EQ(game.hostArgs("showMore").size(), 1u);
}

TEST_F(ListTest, BackKeyGoesToTheTitleAndDropsAPendingPick) {
    openSettled(1);
    tapIcon(1);
    // Comes in the same frame as the pick, whose opening is due 0.2 s later. The cancelled pick
    // must neither pause the music nor raise the counter.
    game.back();
    EXPECT_EQ(menutest::audioCount(game, AudioCall::Op::EffectStopAll), 1);
    game.advance(1.0);
    EXPECT_EQ(game.sceneName(), "MainScreen");
    EXPECT_FLOAT_EQ(game.sceneChanges().back().fade, 0.5f);
    EXPECT_EQ(menutest::audioCount(game, AudioCall::Op::MusicPause), 0); // the pick never opened
    EXPECT_EQ(ads_counter, 0);
}

TEST_F(ListTest, ClearsAStaleExitPopupFlagSoIconsStillWork) {
    isExitShow = true;
    // Entry 29 opens a link, so the pick can be proved without a scene registered for it.
    openSettled(29);
    EXPECT_FALSE(isExitShow);
    tapIcon(29);
    game.advance(0.2);
    EXPECT_EQ(game.urls().size(), 1u);
}

TEST_F(ListTest, ExitPopupUpIgnoresTaps) {
    openSettled(1);
    // Set only once the list is up, because opening it clears the flag.
    isExitShow = true;
    tapIcon(1);
    game.tap(game.centre(next()));
    game.tapOn("btn_back.png");
    game.advance(1.0);
    EXPECT_TRUE(game.effectsPlayed().empty());
    EXPECT_EQ(game.sceneName(), "Toyplaylevelscreen");
}

} // namespace
