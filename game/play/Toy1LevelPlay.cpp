/*
 * Runs a toy scene in which m_group decides which four of the twenty creatures are out, for taps
 * and idle motion alike. Set-up creates all the sprites once, and later changes only show, hide or
 * animate them. A button press stores its index as the group, then brings out that group's
 * creatures, while a tap on a spot combines the spot with the group to find the creature. Tag 1 on
 * a button marks it as held from press to lift, and the idle light-up skips it meanwhile.
 */
#include "game/play/Toy1LevelPlay.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/frame/scene_registry.h"

namespace tunaloo {

TUNALOO_REGISTER_SCENE(Toy1LevelPlay)

namespace {

constexpr PlaySceneInfo kInfo{
    .listNumber = 15,
    .repair = RepairLink{.target = "Toy1LevelRepairing", .pos = ToyPlayScene::kRepairSpot},
};

constexpr NodeRow kFront{.image = "toy1_front.png", .pos = {514, 336}, .z = 2};
constexpr NodeRow kBack{.image = "toy1_back.png", .pos = {514, 334}, .z = 0};
constexpr NodeRow kClosedEyes{.image = "toy1_close-eye.png", .pos = {513, 336}, .z = 3};
constexpr NodeRow kSmile{.image = "toy1_smile1.png", .pos = {513, 336}, .z = 3};
constexpr NodeRow kOpenSmile{.image = "toy1_smile2.png", .pos = {513, 336}, .z = 2, .hidden = true};
constexpr NodeRow kWoofer{.image = "toy1_woffer.png", .pos = {786, 162}, .z = 2, .hidden = true};

constexpr std::array<eng::Vec2, Toy1LevelPlay::kButtons> kButtonSpots{
    {{289, 193}, {378, 159}, {474, 135}, {575, 128}, {676, 134}}};
constexpr NodeRow kButton{.z = 1, .tag = 0};

// Spot j (from 1) holds creature j of every group.
constexpr std::array<eng::Vec2, Toy1LevelPlay::kSpots> kCreatureSpots{
    {{669, 261}, {543, 250}, {421, 260}, {310, 305}}};

constexpr eng::Vec2 kFirstHint{733, 96};

// Indexes count from 0 but image files from 1, so button 2 in state 2 gives toy1_btn3_2.png. State
// 1 is the resting image and state 2 the lit one.
std::string buttonImage(int i, int state) {
    return eng::format("toy1_btn%d_%d.png", i + 1, state);
}
std::string creatureImage(int k, int frame) {
    return eng::format("toy1_animal%d_%d.png", k + 1, frame);
}

} // namespace

Toy1LevelPlay::Toy1LevelPlay() : ToyPlayScene(kInfo) {}

void Toy1LevelPlay::buildContent() {
    m_front = addNode(kFront);
    m_back = addNode(kBack);

    m_closedEyes = addNode(kClosedEyes);
    // The shown parts at the end and the start of the loop join up: the eyes stay closed for 0.9 s
    // and open for 1.75 s in each 2.65 s round.
    m_closedEyes->runAction(eng::repeatForever(
        eng::seq(eng::delay(0.45f), eng::hide(), eng::delay(1.75f), eng::show(), eng::delay(0.45f))));

    m_smile = addNode(kSmile);
    m_openSmile = addNode(kOpenSmile);
    m_woofer = addNode(kWoofer);

    std::vector<eng::Sprite*> buttons = addFamily("toy1_btn%d_1.png", kButtonSpots, kButton);
    std::copy(buttons.begin(), buttons.end(), m_buttons.begin());

    // Creature k belongs to group k / 4 and stands on spot k % 4, so creature 6 is in group 1 on
    // spot 2. The tap and idle code relies on this order.
    for (int k = 0; k < kCreatures; ++k) {
        std::string image = creatureImage(k, 1);
        m_creatures[static_cast<size_t>(k)] = addNode({.image = image.c_str(),
                                                       .pos = kCreatureSpots[static_cast<size_t>(k % kSpots)],
                                                       .z = 3,
                                                       .hidden = true,
                                                       .scale = kCreatureScale});
    }

    // Every creature was built hidden, so the opening group must be shown here. The 0 matches the
    // initial m_group, which effect() reads.
    showanimals(0);
    effect();
    pressHint(0.5f, kFirstHint);
}

void Toy1LevelPlay::startIdle() {
    // One wobble lasts 2.2 s in total, the same as this interval, so a new one starts about when
    // the last one ends.
    schedule(
        "effect2", [this](float) { effect2(); }, 2.2f);
    schedule(
        "effect3", [this](float) { effect3(); }, 1.0f);
}

void Toy1LevelPlay::showanimals(int group) {
    // Integer division gives the group: group 2 shows creatures 8 to 11. A number outside 0 to 4
    // hides them all.
    for (int k = 0; k < kCreatures; ++k)
        m_creatures[static_cast<size_t>(k)]->setVisible(k / kSpots == group);
}

void Toy1LevelPlay::effect() {
    for (int j = 0; j < kSpots; ++j) {
        int k = m_group * kSpots + j;
        // A separate random wait for each creature keeps the four from changing frames in step.
        twoFrameLoop(m_creatures[static_cast<size_t>(k)], creatureImage(k, 1), creatureImage(k, 2),
                     eng::randomReal(0.1f, 1.0f));
    }
}

void Toy1LevelPlay::effect2() {
    eng::Sprite* creature =
        m_creatures[static_cast<size_t>(m_group * kSpots + eng::randomInt(0, kSpots - 1))];
    // The turns are relative and add up to zero (5 - 10 + 10 - 5), so the creature ends at the
    // angle it started from.
    creature->runAction(eng::seq(eng::rotateBy(0.5f, 5), eng::rotateBy(0.5f, -10), eng::delay(0.2f),
                                 eng::rotateBy(0.5f, 10), eng::rotateBy(0.5f, -5)));
}

void Toy1LevelPlay::effect3() {
    // The wrap happens on entry, so m_chaser can stand at 5 between calls, and chaserIndex() then
    // returns 5.
    if (m_chaser > kButtons - 1) m_chaser = 0;
    eng::Sprite* button = m_buttons[static_cast<size_t>(m_chaser)];
    if (button->tag() != 1) {
        // The lit image comes first and the resting one last, half a second each, so the button is
        // left looking unlit.
        eng::ActionPtr flash = eng::animate({buttonImage(m_chaser, 2), buttonImage(m_chaser, 1)}, 0.5f, 1);
        flash->setTag(kChaserActionTag);
        button->runAction(std::move(flash));
    }
    // The index moves on even when a held button was skipped, so the chase does not wait for it.
    ++m_chaser;
}

void Toy1LevelPlay::sing() {
    // This action and the next mirror each other with equal times, so one mouth is hidden whenever
    // the other is shown.
    m_openSmile->runAction(eng::seq(eng::show(), eng::delay(0.75f), eng::hide(), eng::delay(0.75f)));
    m_smile->runAction(eng::seq(eng::hide(), eng::delay(0.75f), eng::show(), eng::delay(0.75f)));
}

void Toy1LevelPlay::woofOnce() {
    m_woofer->runAction(eng::seq(eng::show(), eng::delay(0.25f), eng::hide()));
}

void Toy1LevelPlay::touchBegan(const TouchPoint& t) {
    // Buttons are handled before spots, so if one touch hits both, the spot plays a creature of
    // the newly chosen group.
    for (int i : allHits(m_buttons, t.pos))
        pressToyButton(i);
    // A spot's hit area is its group-0 creature, which keeps its box while hidden.
    std::span<eng::Sprite* const> spots(m_creatures.data(), kSpots);
    for (int j : allHits(spots, t.pos))
        tapSpot(j);
}

void Toy1LevelPlay::pressToyButton(int i) {
    eng::Sprite* button = m_buttons[static_cast<size_t>(i)];
    hideHand();
    silenceLayer();
    button->setTag(1);
    // A light-up that began just before the press would end on the "up" image under the finger.
    button->stopActionByTag(kChaserActionTag);
    notesAt(button->position());
    sing();
    panelSound(eng::format("Btn%d.mp3", i + 1));
    button->setTexture(buttonImage(i, 2));
    woofOnce();
    // The group must be stored before effect(), which takes it from m_group and not from an
    // argument.
    m_group = i;
    showanimals(m_group);
    effect();
}

void Toy1LevelPlay::tapSpot(int j) {
    hideHand();
    notesAt(kCreatureSpots[static_cast<size_t>(j)]);
    sing();
    // Spot 1 in group 2 gives creature 9, whose sound file is Toy1_10.mp3.
    int k = m_group * kSpots + j;
    panelSound(eng::format("Toy1_%d.mp3", k + 1));
    m_creatures[static_cast<size_t>(k)]->runAction(
        eng::seq(eng::scaleTo(0.25f, 0.39f), eng::delay(0.1f), eng::scaleTo(0.25f, kCreatureScale)));
    woofOnce();
}

void Toy1LevelPlay::touchEnded(const TouchPoint& t) {
    // Every button is released wherever the finger lifts, so one that was pressed and then slid
    // off does not stay lit. Tag 0 lets effect3() light it again.
    for (int i = 0; i < kButtons; ++i) {
        m_buttons[static_cast<size_t>(i)]->setTag(0);
        m_buttons[static_cast<size_t>(i)]->setTexture(buttonImage(i, 1));
    }
    pressRepairIfHit(t.pos);
}

} // namespace tunaloo
