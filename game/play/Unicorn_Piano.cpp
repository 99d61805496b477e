/*
 * Builds a seven-key piano and plays one note for each touch that lands on a key. The eye and bow
 * run endless loops from set-up on, independent of touches. A touch is offered to the repair
 * button first, then the first key hit gives the note, the pulse and the light.
 */
#include "game/play/Unicorn_Piano.h"

#include <array>

#include "engine/core/log.h"
#include "game/app/game_state.h"
#include "game/frame/scene_registry.h"

namespace tunaloo {

namespace {

constexpr PlaySceneInfo kInfo{
    .screenName = "UnicornPiano",
    .listNumber = 2,
    .repair = RepairLink{.target = "Instrument1CleanRepair", .pos = {195, 599}},
};

constexpr NodeRow kCharacter[] = {
    {.image = "UCP_Character_1.png", .pos = {504, 338}},
    {.image = "UCP_Character_2.png", .pos = {523, 235}, .z = 2},
};
constexpr NodeRow kEye{.image = "UCP_Eye.png", .pos = {685, 522}, .hidden = true};
constexpr NodeRow kBow{.image = "UCP_Character_Bow.png", .pos = {457, 312}};
constexpr NodeRow kLight{.image = "UCP_Character_Light.png", .pos = {735, 296}, .hidden = true};

// Key tops: x in design units, y above the fixed row base (both scaled).
constexpr std::array<eng::Vec2, Unicorn_Piano::kKeys> kKeyTops{
    {{307, 119}, {378, 123}, {451, 124}, {518, 123}, {588, 125}, {659, 123}, {731, 121}}};
constexpr NodeRow kKey{.anchor = {0.5f, 1.0f}};

} // namespace

TUNALOO_REGISTER_SCENE(Unicorn_Piano)

Unicorn_Piano::Unicorn_Piano() : InstrumentScene(kInfo) {}

void Unicorn_Piano::buildContent() {
    addNodes(kCharacter);

    eng::Sprite* eye = addNode(kEye);
    eye->runAction(
        eng::repeatForever(eng::seq(eng::show(), eng::delay(0.3f), eng::hide(), eng::delay(1.0f))));

    eng::Sprite* bow = addNode(kBow);
    // Two rocks take 2 s, then the bow straightens in 0.3 s before it swells and shrinks back to
    // sx, sy, so each round starts from the normal size.
    bow->runAction(eng::repeatForever(
        eng::seq(eng::repeat(eng::seq(eng::rotateTo(0.5f, -10), eng::rotateTo(0.5f, 10)), 2),
                 eng::rotateTo(0.3f, 0), eng::easeBackIn(eng::scaleTo(0.2f, sx + 0.2f, sy + 0.2f)),
                 eng::easeBackOut(eng::scaleTo(0.2f, sx, sy)))));

    m_light = addNode(kLight);

    m_keys = addFamily("UCP_Character_Key%d_1.png", kKeyTops, kKey);
    // The base is added unscaled after placement: at a vertical scale of 1, the first key's top is
    // at 106 + 119 = 225.
    for (eng::Sprite* key : m_keys)
        key->setPositionY(kKeyRowBase + key->positionY());
    pulseOnEntry(m_keys);
}

void Unicorn_Piano::touchBegan(const TouchPoint& t) {
    pressRepairIfHit(t.pos); // and the keys are tested all the same

    int k = firstHit(m_keys, t.pos);
    // A negative index means no key was hit, and it must not reach the array access below.
    if (k < 0) return;
    notesAt(t.pos);
    keyPulse(m_keys[static_cast<size_t>(k)]);
    showFor(m_light);
    playNote(eng::format("Unicorn_Piano_Sound_%d.mp3", k + 1));
}

void Unicorn_Piano::beforeRepairChange() {
    isRepairLevel = true;
    WhichToyRepair = listNumber();
}

} // namespace tunaloo
