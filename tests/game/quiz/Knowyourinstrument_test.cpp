// The instrument quiz driven by taps: set-up, the draws of a question, listening and answering, the
// whole run of twenty-two questions, the completion popup and the back key.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/director/director.h"
#include "game/app/game_state.h"
#include "game/overlays/hint.h"
#include "game/overlays/particle.h"
#include "game/overlays/setting_penal.h"
#include "game/quiz/Knowyourinstrument.h"
#include "game/testing/game_session.h"

using namespace tunaloo;
using Op = eng::AudioCall::Op;

namespace {

// The questions in the order they are asked, as the child hears them named.
const std::vector<std::string> kNamesInOrder = {
    "Accordion",  "Acoustic Guitar", "Banjo",      "Castanet", "Cello",     "Drum",
    "Electric Guitar", "Flute",      "French Horn", "Harmonica", "Harp",    "Maracas",
    "Microphone", "Piano",           "Saxophone",  "Tambourine", "Triangle", "Trumpet",
    "Tuba",       "Ukulele",         "Violin",     "Xylophone",
};

// The layout test compares the x of all four cards with these values as a set, so they have to
// agree with the card positions in quiz::kColumns.
constexpr float kColumnX[4] = {136, 386, 639, 891}; // left, mid-left, mid-right, right
// Card 1 is the right answer, and the layout test checks that no draw puts it at this x.
constexpr float kRightColumnX = 891;

// Opens the quiz scene afresh for each test and drives it by taps at the positions where the nodes
// stand at that moment. The quiz pointer is not owned: it points into the running scene, so a test
// that opens or enters another scene must fetch it again with current() before using it.
struct QuizTest : ::testing::Test {
    GameSession game;
    Knowyourinstrument* quiz = nullptr;

    void SetUp() override {
        ASSERT_TRUE(game.open("Knowyourinstrument"));
        quiz = current();
        ASSERT_NE(quiz, nullptr);
    }

    // The quiz is expected to be the first child of the scene. A missing scene, an empty one or a
    // first child of another type all give null, which callers check before they go on.
    Knowyourinstrument* current() const {
        eng::Scene* scene = game.scene();
        if (!scene || scene->children().empty()) return nullptr;
        return dynamic_cast<Knowyourinstrument*>(scene->children().front());
    }

    // Cards are numbered from 1 to 4. The position is read at each call because every new question
    // may move the cards to other columns.
    eng::Vec2 centreOfCard(int n) const { return GameSession::centre(quiz->card(n)); }
    void tapCard(int n) { game.tap(centreOfCard(n)); }
    void tapListen() { game.tap(GameSession::centre(quiz->listenMarker())); }
    // The right card as a child finds it: the one card with the tag 10.
    void tapRightCard() {
        // A fatal failure here leaves only this helper, so the calling test carries on and its
        // later checks fail too.
        eng::Node* right = game.findByTag(Knowyourinstrument::kRightCardTag);
        ASSERT_NE(right, nullptr);
        game.tap(GameSession::centre(right));
    }
    // The names handed to the host's speech call, oldest first. A right answer speaks the
    // instrument's name, so the length of this list also counts the right answers that were
    // accepted.
    std::vector<std::string> spoken() const { return game.hostArgs("PlayTextToSpeech"); }
    // Only effects whose file name begins with the instrument prefix are kept. Searching backwards
    // from position 0 can match only at the very start, so other effects drop out and do not
    // disturb the comparisons.
    std::vector<std::string> quizSounds() {
        std::vector<std::string> out;
        for (const std::string& f : game.effectsPlayed())
            if (f.rfind("KYI_Sound_", 0) == 0) out.push_back(f);
        return out;
    }
    // The comparison binds tighter than the addition, so each matching call adds 1 and each other
    // call adds 0.
    int count(Op op) {
        int n = 0;
        for (const eng::AudioCall& c : game.audioCalls()) n += c.op == op;
        return n;
    }
    // Brings the board to the last question and answers it; the popup is open 2 s later.
    void answerTheLastQuestion() {
        // Whichinstrument chooses the question and func_ResetItems draws it, so setting 22 by hand
        // skips the first 21. The reset does not unlock cards; this works because they are still
        // active on a quiz where nothing has been answered yet.
        Whichinstrument = quiz::kQuestions;
        quiz->func_ResetItems();
        tapRightCard();
        game.advance(2.1);
        ASSERT_TRUE(quiz->panel()->isCompletionOpen());
    }
};

// ---- set-up -----------------------------------------------------------------------------------------

TEST_F(QuizTest, SetUpReportsTheScreenAndBuildsTheBoardWithEveryAsset) {
    // The name reported to the host is spelt with other capitals than the scene's registered name,
    // Knowyourinstrument, so neither can stand in for the other.
    EXPECT_EQ(game.hostArgs("storeScreenName"), (std::vector<std::string>{"KnowYourInstrument"}));
    // Fatal, because the next two lines read the first write. That write must be the advert flag,
    // stored as a bool.
    ASSERT_FALSE(game.storeWrites().empty());
    EXPECT_EQ(game.storeWrites()[0].key, "rectads");
    EXPECT_EQ(std::get<bool>(game.storeWrites()[0].value), false);
    EXPECT_EQ(quiz->tag(), Knowyourinstrument::kLayerTag);
    EXPECT_EQ(Whichinstrument, 1);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(game.missingAssets().empty()) << game.missingAssets().front();

    ASSERT_NE(quiz->panel(), nullptr);
    ASSERT_NE(quiz->particles(), nullptr);
    ASSERT_NE(quiz->hint(), nullptr);
    EXPECT_EQ(quiz->panel()->localZOrder(), 100);
    EXPECT_EQ(quiz->particles()->localZOrder(), 100);
    EXPECT_EQ(quiz->hint()->localZOrder(), 40);
    EXPECT_EQ(quiz->hint()->circle()->color(), (eng::Color3B{255, 0, 0}));

    // Card 1 alone carries the tag, and shows the first instrument asked.
    std::vector<eng::Node*> tagged;
    for (eng::Node* n : game.nodes())
        if (n->tag() == Knowyourinstrument::kRightCardTag) tagged.push_back(n);
    EXPECT_EQ(tagged, (std::vector<eng::Node*>{quiz->card(1)}));
    EXPECT_EQ(quiz->picture(1)->image(), "KYInstrument_1.png");
    EXPECT_EQ(quiz->nameLabel(1)->string(), "Accordion");
    for (int n = 1; n <= quiz::kCards; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(quiz->card(n)->opacity(), 255);
        EXPECT_TRUE(quiz->isCardActive(n));
        // A mark is hidden by a scale of zero, not by its visible flag. This is why the later
        // tests read scaleX to tell whether a tick or a cross is showing.
        EXPECT_EQ(quiz->mark(n)->scaleX(), 0.0f);
        EXPECT_EQ(quiz->picture(n)->parent(), quiz->card(n));
        EXPECT_FLOAT_EQ(quiz->picture(n)->scaleX(), 0.65f);
        // The picture hangs on the card but the name hangs on its plate, so laying out a question
        // has to move card, plate and mark each by itself.
        EXPECT_EQ(quiz->nameLabel(n)->parent(), quiz->namePlate(n));
        EXPECT_EQ(quiz->nameLabel(n)->fontFile(), "Marker Felt.ttf");
        EXPECT_EQ(quiz->nameLabel(n)->fontSize(), 35.0f);
    }
    // The marker is not drawn, yet its centre is the spot that tapListen aims at, so its position
    // matters although nobody sees it.
    EXPECT_FALSE(quiz->listenMarker()->isVisible());
    EXPECT_EQ(quiz->listenMarker()->position(), (eng::Vec2{317, 495}));
    EXPECT_FLOAT_EQ(quiz->listenMarker()->scaleX(), 0.5f);
}

TEST_F(QuizTest, TheRedRingShowsOnTheListenButtonUntilTheFirstListen) {
    eng::Sprite* ring = quiz->hint()->circle();
    // The ring is not looked for straight after set-up; by 0.6 s it must stand on the listen
    // button and be running an action.
    game.advance(0.6);
    EXPECT_EQ(ring->position(), quiz->listenMarker()->position());
    EXPECT_GT(ring->numberOfRunningActions(), 0);

    tapListen();
    // No time passes between the tap and these checks, so the ring must be parked and its actions
    // stopped within the tap itself. An action left running would go on animating a parked sprite.
    EXPECT_EQ(ring->position(), Hint::kSpritePark);
    EXPECT_EQ(ring->numberOfRunningActions(), 0);
    game.advance(1.0);
    tapListen(); // it does not come back
    game.advance(1.0);
    EXPECT_EQ(ring->position(), Hint::kSpritePark);
}

// ---- the draws of a question --------------------------------------------------------------------------

TEST(QuizData, CardOneIsNeverInTheRightColumn) {
    // Column of card 1 under layouts 1 to 5: left, mid-left, mid-right, mid-left, mid-right.
    const float expected[quiz::kLayouts] = {136, 386, 639, 386, 639};
    // Layouts count from 1 while the table counts from 0. Layout 4, for example, reads row 3,
    // whose first entry is mid-left, and that column's card stands at x 386.
    for (int layout = 1; layout <= quiz::kLayouts; ++layout) {
        SCOPED_TRACE(layout);
        // A row is read by card: entry 0 is the column of card 1, entry 3 the column of card 4.
        const auto& columns = quiz::kLayoutColumns[layout - 1];
        EXPECT_EQ(quiz::kColumns[columns[0]].card.x, expected[layout - 1]);
        EXPECT_NE(columns[0], quiz::Right);
        // The four cards always take the four columns.
        std::set<int> taken(std::begin(columns), std::end(columns));
        // A set drops duplicates, so two cards sharing a column would leave three entries or
        // fewer.
        EXPECT_EQ(taken.size(), 4u);
    }
}

// Each board shows the asked instrument and three others. A repeat would put the same picture on
// two cards while only card 1 counts as right, so a child could tap the correct instrument and get
// a cross.
TEST(QuizData, NoSetRepeatsTheInstrumentAskedOrOneOfItsOwn) {
    for (int q = 1; q <= quiz::kQuestions; ++q)
        for (int set = 0; set < quiz::kSets; ++set) {
            const auto& others = quiz::kQuestionSets[q - 1][set];
            // Question 1 with its first set gives {1, 18, 22, 10}, four different numbers. Any
            // repeat would shrink the set below four.
            std::set<int> shown{q, others[0], others[1], others[2]};
            EXPECT_EQ(shown.size(), 4u) << "question " << q << " set " << set + 1;
            // The number goes into the picture's file name and, less one, picks the instrument's
            // name, so only 1 to 22 have an entry in kNamesInOrder.
            for (int k : others) EXPECT_TRUE(k >= 1 && k <= quiz::kQuestions);
        }
}

// Whichinstrument stays at 1, so every reset draws the first question again and only the set and
// the layout vary. With even, independent draws, the chance that 60 rounds miss one of the three
// sets is about 8 in 100 billion.
TEST_F(QuizTest, FirstQuestionDrawsOneOfItsThreeSets) {
    const std::vector<std::vector<std::string>> sets = {
        {"KYInstrument_18.png", "KYInstrument_22.png", "KYInstrument_10.png"},
        {"KYInstrument_3.png", "KYInstrument_5.png", "KYInstrument_7.png"},
        {"KYInstrument_2.png", "KYInstrument_4.png", "KYInstrument_6.png"},
    };
    // Row by row the same instruments as the pictures above: number 18 is Trumpet, 22 Xylophone
    // and 10 Harmonica.
    const std::vector<std::vector<std::string>> names = {{"Trumpet", "Xylophone", "Harmonica"},
                                                         {"Banjo", "Cello", "Electric Guitar"},
                                                         {"Acoustic Guitar", "Castanet", "Drum"}};
    std::set<int> drawn;
    for (int round = 0; round < 60; ++round) {
        quiz->func_ResetItems();
        int set = quiz->drawnSet();
        // Fatal, because the set number less one indexes both tables below.
        ASSERT_TRUE(set >= 1 && set <= 3);
        drawn.insert(set);
        // Card 1 holds the asked instrument, so the entries of a set go in order to cards 2, 3 and
        // 4, and card n takes entry n - 2.
        for (int n = 2; n <= 4; ++n) {
            EXPECT_EQ(quiz->picture(n)->image(), sets[set - 1][n - 2]);
            EXPECT_EQ(quiz->nameLabel(n)->string(), names[set - 1][n - 2]);
        }
        EXPECT_EQ(quiz->picture(1)->image(), "KYInstrument_1.png");
    }
    EXPECT_EQ(drawn, (std::set<int>{1, 2, 3}));
}

TEST_F(QuizTest, EveryQuestionLaysOutTheAskedCardAndItsSetInOneOfTheLayouts) {
    std::set<int> layouts;
    const eng::Size pictureSize = quiz->picture(1)->contentSize();
    // Four rounds of 22 questions give 88 layout draws. With even draws, all five layouts turn up
    // except in about one run in 70 million, so the check on the collected layouts is steady.
    for (int round = 0; round < 4; ++round)
        for (int q = 1; q <= quiz::kQuestions; ++q) {
            SCOPED_TRACE(eng::format("question %d", q));
            Whichinstrument = q;
            quiz->func_ResetItems();
            EXPECT_EQ(quiz->picture(1)->image(), eng::format("KYInstrument_%d.png", q));
            EXPECT_EQ(quiz->nameLabel(1)->string(), kNamesInOrder[q - 1]);
            // drawnSet and drawnLayout report what the last reset chose, both counted from 1. The
            // test reads the draw back instead of fixing the random numbers.
            const auto& set = quiz::kQuestionSets[q - 1][quiz->drawnSet() - 1];
            for (int n = 2; n <= 4; ++n) {
                EXPECT_EQ(quiz->picture(n)->image(), eng::format("KYInstrument_%d.png", set[n - 2]));
                // Two shifts meet here. For card 2 of question 1 with set 1, set[0] is 18 and
                // kNamesInOrder[17] is Trumpet.
                EXPECT_EQ(quiz->nameLabel(n)->string(), kNamesInOrder[set[n - 2] - 1]);
            }
            // The picture keeps the size it was built with.
            EXPECT_EQ(quiz->picture(1)->contentSize(), pictureSize);

            int layout = quiz->drawnLayout();
            layouts.insert(layout);
            EXPECT_NE(quiz->card(1)->positionX(), kRightColumnX);
            std::set<float> xs;
            for (int n = 1; n <= 4; ++n) {
                // The lookup takes two steps: layout and card give a column, and the column gives
                // one spot for the card, its plate and its mark. Checking all three against the
                // same spot shows that the name and the tick stay with their card.
                const quiz::ColumnSpot& spot = quiz::kColumns[quiz::kLayoutColumns[layout - 1][n - 1]];
                EXPECT_EQ(quiz->card(n)->position(), spot.card);
                EXPECT_EQ(quiz->namePlate(n)->position(), spot.plate);
                EXPECT_EQ(quiz->mark(n)->position(), spot.mark);
                xs.insert(quiz->card(n)->positionX());
            }
            // Taken together the four cards must fill all four columns, whichever order the layout
            // chose.
            EXPECT_EQ(xs, (std::set<float>(std::begin(kColumnX), std::end(kColumnX))));
        }
    EXPECT_EQ(layouts, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(game.missingAssets().empty());
}

// ---- listening and answering ---------------------------------------------------------------------------

TEST_F(QuizTest, FirstQuestionNeedsNoListeningTheSecondDoes) {
    tapRightCard();
    EXPECT_EQ(spoken(), (std::vector<std::string>{"Accordion"}));
    // The counter moves on at the tap itself, although the board goes on showing question 1 until
    // the next one is laid out two seconds later.
    EXPECT_EQ(Whichinstrument, 2);
    // A right answer locks all four cards, not just the tapped one, so nothing can be answered
    // twice while the tick is showing.
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(quiz->card(n)->opacity(), Knowyourinstrument::kCardLocked);
    game.advance(0.8);
    EXPECT_FLOAT_EQ(quiz->mark(1)->scaleX(), 1.0f);
    EXPECT_EQ(quiz->mark(1)->image(), "KYI_RightSign.png");

    // Two seconds after the answer the next question is on the board, still locked.
    game.advance(1.3);
    // This is 0.8 + 1.3 = 2.1 s after the answer, just past the two-second wait.
    EXPECT_EQ(quiz->picture(1)->image(), "KYInstrument_2.png");
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(quiz->mark(n)->scaleX(), 0.0f);
        EXPECT_EQ(quiz->card(n)->opacity(), Knowyourinstrument::kCardLocked);
    }
    // This empties the audio record but not the host's calls, so the Accordion spoken earlier
    // still counts as the one entry expected below.
    game.clearRecords();
    tapRightCard();
    game.advance(0.3);
    EXPECT_EQ(spoken().size(), 1u);
    EXPECT_EQ(Whichinstrument, 2);
    // A tap on an active card cuts the running sounds first. No stop call here shows that a locked
    // card drops the tap before reaching even that step.
    EXPECT_EQ(count(Op::EffectStopAll), 0);
    EXPECT_FLOAT_EQ(quiz->card(1)->scaleX(), 1.0f); // no bounce either

    tapListen();
    EXPECT_EQ(quizSounds(), (std::vector<std::string>{"KYI_Sound_2.mp3"}));
    tapRightCard(); // during the 0.3 s pause
    game.advance(0.6);
    tapRightCard(); // still fading in
    // Both early taps are lost. A card answers only once its fade-in has finished, not as soon as
    // it begins to brighten.
    EXPECT_EQ(spoken().size(), 1u);
    EXPECT_FALSE(quiz->isCardActive(1));

    // In all 0.6 + 0.3 = 0.9 s have passed since the listen, enough for the pause and the whole
    // fade.
    game.advance(0.3);
    EXPECT_EQ(quiz->card(1)->opacity(), 255);
    EXPECT_TRUE(quiz->isCardActive(1));
    tapRightCard();
    EXPECT_EQ(spoken(), (std::vector<std::string>{"Accordion", "Acoustic Guitar"}));
    EXPECT_EQ(Whichinstrument, 3);
}

// A listen starts a delayed fade-in that ends by making the cards active. A right answer inside
// that delay must cancel it; otherwise the fade would finish during the two-second wait and
// question 2 could be answered without listening.
TEST_F(QuizTest, AListenJustBeforeTheAnswerDoesNotUnlockTheNextQuestion) {
    tapListen();
    game.advance(0.1);
    tapRightCard(); // the cards' fade-in has not started yet
    // Now 1.1 s after the listen. An uncancelled fade-in would have ended by 0.9 s, so cards still
    // locked here prove that it was dropped.
    game.advance(1.0);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(quiz->card(n)->opacity(), Knowyourinstrument::kCardLocked);
        EXPECT_FALSE(quiz->isCardActive(n));
    }
    // The answer is now 2.1 s old and question 2 is on the board. The tap must do nothing, which
    // leaves one spoken name and the counter at 2.
    game.advance(1.1);
    tapRightCard();
    EXPECT_EQ(spoken().size(), 1u);
    EXPECT_EQ(Whichinstrument, 2);
}

TEST_F(QuizTest, AWrongTapCrossesThatCardOnlyAndLeavesItActive) {
    for (int wrong = 2; wrong <= 4; ++wrong) {
        SCOPED_TRACE(wrong);
        // The second attempt on the same card shows that it still answers after its cross has come
        // and gone.
        for (int attempt = 0; attempt < 2; ++attempt) {
            tapCard(wrong);
            game.advance(0.5);
            EXPECT_EQ(quiz->mark(wrong)->image(), "KYI_WrongSign.png");
            EXPECT_FLOAT_EQ(quiz->mark(wrong)->scaleX(), 1.0f);
            for (int other = 1; other <= 4; ++other) {
                if (other != wrong) {
                    EXPECT_EQ(quiz->mark(other)->scaleX(), 0.0f);
                }
            }
            EXPECT_EQ(quiz->card(wrong)->opacity(), 255);
            EXPECT_TRUE(quiz->isCardActive(wrong));
            game.advance(1.5); // held 0.9 s, shrunk in 0.5 s
            EXPECT_EQ(quiz->mark(wrong)->scaleX(), 0.0f);
        }
    }
    // A wrong tap speaks no name and does not move the counter, so the same question stays open.
    EXPECT_TRUE(spoken().empty());
    EXPECT_EQ(Whichinstrument, 1);
    // Wrong taps lock nothing: the right card still answers.
    tapRightCard();
    EXPECT_EQ(spoken(), (std::vector<std::string>{"Accordion"}));
}

TEST_F(QuizTest, ACardTapCutsTheInstrumentSound) {
    tapListen();
    // Without a sound playing first, the empty list after the tap would prove nothing.
    ASSERT_EQ(game.audio().activeEffects().size(), 1u);
    // Card 3 is a wrong one, so the cut belongs to any tap on an active card and not to the right
    // answer alone.
    tapCard(3);
    EXPECT_TRUE(game.audio().activeEffects().empty());
}

TEST_F(QuizTest, EveryListenRestartsTheSound) {
    tapListen();
    game.advance(0.2);
    tapListen();
    // Only stops and plays are kept, so the list shows their order. Each listen stops first and
    // then plays, even the first one, when no instrument is sounding yet.
    std::vector<Op> ops;
    for (const eng::AudioCall& c : game.audioCalls())
        if (c.op == Op::EffectStopAll || c.op == Op::EffectPlay) ops.push_back(c.op);
    EXPECT_EQ(ops, (std::vector<Op>{Op::EffectStopAll, Op::EffectPlay, Op::EffectStopAll, Op::EffectPlay}));
    EXPECT_EQ(quizSounds(), (std::vector<std::string>{"KYI_Sound_1.mp3", "KYI_Sound_1.mp3"}));
    // Two plays were asked for but one sound is left, so the instrument does not overlap itself
    // when the button is tapped quickly.
    EXPECT_EQ(game.audio().activeEffects().size(), 1u);
}

TEST_F(QuizTest, TapsAreIgnoredWhileTheExitPopupIsUp) {
    // The flag alone has to block both the listen button and the cards; no popup is opened in this
    // test.
    isExitShow = true;
    tapListen();
    tapRightCard();
    game.advance(1.0);
    EXPECT_TRUE(game.effectsPlayed().empty());
    EXPECT_TRUE(spoken().empty());
    EXPECT_EQ(Whichinstrument, 1);
}

// ---- the whole quiz ---------------------------------------------------------------------------------------

TEST_F(QuizTest, TwentyTwoRightTapsRunTheWholeQuizIntoTheCompletionPopup) {
    std::vector<std::string> sounds;
    for (int q = 1; q <= quiz::kQuestions; ++q) {
        SCOPED_TRACE(eng::format("question %d", q));
        // Fatal, because one missed answer would shift every later question and bury the first
        // failure under many others.
        ASSERT_EQ(Whichinstrument, q);
        ASSERT_EQ(game.findByTag(Knowyourinstrument::kRightCardTag), quiz->card(1));
        EXPECT_EQ(quiz->picture(1)->image(), eng::format("KYInstrument_%d.png", q));
        // Question 1 starts unlocked and is answered without a listen, so the list of expected
        // sounds runs from 2 to 22 and holds 21 entries.
        if (q > 1) {
            tapListen();
            sounds.push_back(eng::format("KYI_Sound_%d.mp3", q));
            game.advance(0.9);
        }
        tapRightCard();
        // After the last answer no time is advanced, so that the checks below can follow the popup
        // from the moment of the tap.
        if (q < quiz::kQuestions) game.advance(2.1);
    }
    // The counter ends one past the last question, 22 + 1 = 23, a value for which the question
    // tables have no row.
    EXPECT_EQ(Whichinstrument, 23);
    EXPECT_EQ(spoken(), kNamesInOrder);
    EXPECT_EQ(quizSounds(), sounds);

    setting_penal* panel = quiz->panel();
    eng::Sprite* next = panel->completionButton(2);
    EXPECT_FALSE(next->isVisible());
    EXPECT_EQ(next->opacity(), 0);
    // Still closed at 1.4 s and open at 1.4 + 0.7 = 2.1 s, which brackets the delay before the
    // popup.
    game.advance(1.4);
    EXPECT_FALSE(panel->isCompletionOpen());
    game.advance(0.7);
    EXPECT_TRUE(panel->isCompletionOpen());
    // The quiz tells the host nothing and raises no popup flag.
    EXPECT_FALSE(isPopUpOpen);
    EXPECT_FALSE(isExitShow);
    auto methods = game.hostMethods();
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "sendLevelCompleteStatus"), 0);
    EXPECT_EQ(game.sceneName(), "Knowyourinstrument");
    EXPECT_TRUE(game.missingAssets().empty());
}

TEST_F(QuizTest, AfterTheLastQuestionTheBoardStaysQuiet) {
    answerTheLastQuestion();
    game.clearRecords();
    // Taken after the records are cleared because spoken names survive that call. The test
    // therefore compares the count before and after instead of expecting an empty list.
    size_t spokenBefore = spoken().size();
    tapListen();
    // Long enough for a listen to unlock the cards, had it been accepted. The tap that follows
    // would then be able to answer.
    game.advance(0.9);
    tapRightCard();
    game.advance(3.0);
    EXPECT_TRUE(quizSounds().empty());
    EXPECT_EQ(spoken().size(), spokenBefore);
    EXPECT_EQ(Whichinstrument, 23);
    EXPECT_TRUE(game.missingAssets().empty());
    EXPECT_EQ(game.sceneName(), "Knowyourinstrument");
}

// One popup button, named by its picture, and what a tap on it must cause. All three flags false
// means that the tap changes nothing.
struct PopupButtonCase {
    const char* image;
    bool closes;     // the popup shrinks to 0
    bool playsAgain; // a new quiz, no fade
    bool showsMore;  // the host's more-apps page
};

TEST_F(QuizTest, CompletionPopupButtons) {
    const PopupButtonCase cases[] = {
        {"Cmp_PopBtn1.png", true, true, false},
        {"Cmp_PopBtn3.png", false, false, true},
        {"Cmp_Close.png", true, false, false},
        {"Cmp_PopBtn2.png", false, false, false}, // hidden: never reacts
    };
    for (const PopupButtonCase& c : cases) {
        SCOPED_TRACE(c.image);
        // Every case starts from a new quiz, since a closed popup or a restarted quiz would spoil
        // the next one. The pointer is fetched again because opening replaces the scene.
        ASSERT_TRUE(game.open("Knowyourinstrument"));
        quiz = current();
        answerTheLastQuestion();
        Knowyourinstrument* before = quiz;
        // Read again only in the branch where no scene change happened, while the quiz that holds
        // the popup is still there. The before pointer is likewise only compared, never followed.
        eng::Node* popup = quiz->panel()->completionPopup();
        game.clearRecords();
        // The host's calls have a record of their own, which clearRecords leaves alone. Both are
        // emptied so that only the effects of this tap are counted.
        recordingHost()->clear();

        // The tap is sent for the hidden button as well, so that row checks a real tap without a
        // reaction and not a button that could not be found.
        ASSERT_TRUE(game.tapOn(c.image));
        // Checked before time advances: the buttons that close the popup silence the effects at
        // the tap, not when the shrinking ends.
        EXPECT_EQ(count(Op::EffectStopAll), c.closes ? 1 : 0);
        game.advance(0.35);
        game.frames(1);
        auto methods = game.hostMethods();
        EXPECT_EQ(std::count(methods.begin(), methods.end(), "showMore"), c.showsMore ? 1 : 0);
        if (c.playsAgain) {
            ASSERT_EQ(game.sceneChanges().size(), 1u);
            EXPECT_EQ(game.sceneChanges()[0].name, "Knowyourinstrument");
            EXPECT_EQ(game.sceneChanges()[0].fade, 0.0f);
            quiz = current();
            ASSERT_NE(quiz, nullptr);
            EXPECT_NE(quiz, before);
            EXPECT_EQ(Whichinstrument, 1);
            EXPECT_EQ(quiz->picture(1)->image(), "KYInstrument_1.png");
            EXPECT_FALSE(quiz->panel()->isCompletionOpen());
        } else {
            EXPECT_TRUE(game.sceneChanges().empty());
            EXPECT_EQ(popup->scaleX(), c.closes ? 0.0f : 1.0f);
        }
    }
}

// ---- leaving ---------------------------------------------------------------------------------------------

TEST_F(QuizTest, BackKeyStopsSoundsAndSchedulesAndFadesToTheModeSelect) {
    // The answer schedules func_ResetItems and the listen starts a sound, so both things the back
    // key must clean up really exist. The two checks that follow confirm it.
    tapRightCard(); // the next question is due in 2 s
    tapListen();
    ASSERT_TRUE(quiz->isScheduled(&Knowyourinstrument::func_ResetItems));
    ASSERT_EQ(game.audio().activeEffects().size(), 1u);
    game.back();
    // Read before another frame runs, so the stop happens inside the key handling. A reset still
    // pending could otherwise fire during the fade.
    EXPECT_FALSE(quiz->isScheduled(&Knowyourinstrument::func_ResetItems));
    EXPECT_TRUE(game.audio().activeEffects().empty());
    // The scene change is recorded only once a frame has run.
    game.frames(1);
    ASSERT_FALSE(game.sceneChanges().empty());
    EXPECT_EQ(game.sceneChanges().back().name, "MainLevelScreen");
    EXPECT_EQ(game.sceneChanges().back().fade, 0.5f);
    // 0.6 s outlasts the 0.5 s fade, after which the mode select is the running scene.
    game.advance(0.6);
    EXPECT_EQ(game.sceneName(), "MainLevelScreen");
    // The HUD panel opened its exit popup on the same key; the mode select starts without it.
    EXPECT_FALSE(isExitShow);
    EXPECT_TRUE(game.missingAssets().empty());
}

TEST(QuizEntry, TheModeSelectsQuizEntryOpensAFreshQuiz) {
    GameSession game;
    ASSERT_TRUE(game.open("MainLevelScreen"));
    // A value left over from an earlier visit. Entering the quiz must put it back to 1, or the
    // child would start in the middle.
    Whichinstrument = 17;
    game.advance(1.1); // past the mode select's busy start
    game.tap({841, 401});
    game.advance(0.6);
    EXPECT_EQ(game.sceneName(), "Knowyourinstrument");
    EXPECT_EQ(WhichMainLevel, 4);
    EXPECT_EQ(Whichinstrument, 1);
    EXPECT_TRUE(game.missingAssets().empty());
}

} // namespace
