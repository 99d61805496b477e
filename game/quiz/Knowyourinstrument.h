#pragma once
// The know-your-instrument quiz: twenty-two questions, accordion first, xylophone last. The child
// taps the listen button to hear the instrument, then the one of four picture cards that shows it.
// Card 1 always shows the instrument asked for (it alone has the tag 10); the layouts move it
// between the columns. A right answer ticks the card, speaks the name and lays out the next
// question 2 s later, with the cards locked until the child listens again; a wrong one shows a
// cross for a moment. After the last question the HUD panel's completion popup comes up.
//
// The question number is the game-wide `Whichinstrument`: 1 to 22, and 23 once the quiz is over.

#include <array>
#include <cstdint>
#include <string>

#include "engine/nodes/label.h"
#include "game/frame/game_layer.h"
#include "game/quiz/quiz_data.h"

namespace tunaloo {

class setting_penal;
class Hint;
class Particle;

class Knowyourinstrument : public GameLayer {
    TUNALOO_LAYER(Knowyourinstrument)
public:
    static constexpr int kRightCardTag = 10; // what makes an answer right
    static constexpr int kLayerTag = 100;
    static constexpr uint8_t kCardActive = 255;
    static constexpr uint8_t kCardLocked = 254;
    static constexpr int kNameSlots = 30; // slot k holds name k; the others stay empty

    bool init() override;

    // Lays out the question `Whichinstrument`: marks cleared, one of its three sets drawn for cards
    // 2 to 4, then one of the five layouts drawn and the cards moved there at once.
    void func_ResetItems(float dt = 0);
    void EntrySound() {}

    // --- what a level test reaches (cards and their parts numbered 1 to 4; null outside) -----------
    eng::Sprite* card(int n) const { return valid(n) ? m_cards[n - 1] : nullptr; }
    eng::Sprite* picture(int n) const { return valid(n) ? m_pictures[n - 1] : nullptr; }
    eng::Sprite* namePlate(int n) const { return valid(n) ? m_plates[n - 1] : nullptr; }
    eng::Label* nameLabel(int n) const { return valid(n) ? m_labels[n - 1] : nullptr; }
    eng::Sprite* mark(int n) const { return valid(n) ? m_marks[n - 1] : nullptr; }
    eng::Sprite* listenButton() const { return m_listenButton; }
    eng::Sprite* listenMarker() const { return m_listenMarker; }
    setting_penal* panel() const { return m_panel; }
    Hint* hint() const { return m_hint; }
    Particle* particles() const { return m_particles; }
    // Whether card n takes a tap now: fully faded in and not locked by the last right answer.
    bool isCardActive(int n) const;
    // The name in slot k of the name table; empty for every slot without an instrument.
    const std::string& instrumentName(int k) const;
    int drawnSet() const { return m_set; }       // 1 to 3, the set of the question on the board
    int drawnLayout() const { return m_layout; } // 1 to 5

protected:
    const char* screenName() const override { return "KnowYourInstrument"; }
    void touchBegan(const TouchPoint& t) override;
    void onKeyReleased(int keyCode) override;

private:
    static bool valid(int n) { return n >= 1 && n <= quiz::kCards; }
    static bool isQuestion(int k) { return k >= 1 && k <= quiz::kQuestions; }

    void fillNameTable();
    void addOverlays();
    void buildBoard();
    void buildCard(int index, const quiz::ColumnSpot& spot);
    void showInstrument(int index, int instrument);
    void placeCards(int layout);

    void listen();
    void answer(int index);
    void rightAnswer(int index);
    void wrongAnswer(int index);
    void lockCards();
    void finishQuiz();

    std::array<std::string, kNameSlots> m_names;
    setting_penal* m_panel = nullptr;
    Particle* m_particles = nullptr;
    Hint* m_hint = nullptr;
    eng::Sprite* m_cards[quiz::kCards] = {};
    eng::Sprite* m_pictures[quiz::kCards] = {};
    eng::Size m_pictureSizes[quiz::kCards] = {};
    eng::Sprite* m_plates[quiz::kCards] = {};
    eng::Label* m_labels[quiz::kCards] = {};
    eng::Sprite* m_marks[quiz::kCards] = {};
    bool m_unlocked[quiz::kCards] = {};
    eng::Sprite* m_listenButton = nullptr;
    eng::Sprite* m_listenMarker = nullptr;
    int m_set = 0;
    int m_layout = 0;
};

} // namespace tunaloo
