/*
 * Turns node tables into sprites, tests points against them and runs the repair button. Each table
 * row passes through addNode(), where the virtual place() and scaleFor() let the derived frame
 * decide how design values reach the screen. The repair button links two scenes through shared
 * state: a press records the scene's list number in WhichToyRepair, and the HUD panel of the
 * repair level uses it to find the way back.
 */
#include "game/play/PlayScene.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/app/app_shell.h"
#include "game/app/game_state.h"
#include "game/overlays/particle.h"
#include "game/overlays/setting_penal.h"

namespace tunaloo {

eng::Sprite* PlayScene::addNode(const NodeRow& row) {
    auto sprite = eng::Sprite::create(row.image);
    sprite->setAnchorPoint(row.anchor);
    // place() and scaleFor() are pure virtual here, so tables can be added only once the derived
    // object exists, in init() and not in this class's constructor.
    sprite->setPosition(place(row.pos));
    eng::Vec2 scale = scaleFor(row.scale);
    sprite->setScale(scale.x, scale.y);
    sprite->setVisible(!row.hidden);
    sprite->setTag(row.tag);
    return addChild(std::move(sprite), row.z);
}

std::vector<eng::Sprite*> PlayScene::addNodes(std::span<const NodeRow> rows) {
    std::vector<eng::Sprite*> out;
    out.reserve(rows.size());
    for (const NodeRow& row : rows)
        out.push_back(addNode(row));
    return out;
}

std::vector<eng::Sprite*> PlayScene::addFamily(const char* format, std::span<const eng::Vec2> positions,
                                               const NodeRow& common) {
    std::vector<eng::Sprite*> out;
    out.reserve(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        NodeRow row = common;
        std::string image = eng::format(format, static_cast<int>(i + 1));
        // The row merely borrows the text of `image`, which lives for one round of the loop;
        // addNode() has to use it within that round.
        row.image = image.c_str();
        row.pos = positions[i];
        out.push_back(addNode(row));
    }
    return out;
}

int PlayScene::firstHit(std::span<eng::Sprite* const> group, eng::Vec2 p) {
    // Where boxes overlap the earlier entry wins, so a node that should take the tap first must
    // stand earlier in the list. Null entries never match.
    for (size_t i = 0; i < group.size(); ++i)
        if (hits(group[i], p)) return static_cast<int>(i);
    return -1;
}

std::vector<int> PlayScene::allHits(std::span<eng::Sprite* const> group, eng::Vec2 p) {
    std::vector<int> out;
    for (size_t i = 0; i < group.size(); ++i)
        if (hits(group[i], p)) out.push_back(static_cast<int>(i));
    return out;
}

void PlayScene::addPanelAndParticles() {
    m_panel = addChild(setting_penal::create(), 100);
    m_particles = addChild(Particle::create(), 100);
}

void PlayScene::notesAt(eng::Vec2 p) {
    // Does nothing until addPanelAndParticles() has created the overlay.
    if (m_particles) m_particles->playnotesparticale(p);
}

void PlayScene::speak(const std::string& text) {
    TextToSpeechController::text_To_Speech(text, strVocalLang);
}

void PlayScene::addRepairButton() {
    // Without a link the button stays null and the pause 0; pressRepairIfHit() then returns false
    // for any point.
    if (!m_info.repair) return;
    // Unlike the rest of the scene the button is placed in layer coordinates at its own size, so it
    // keeps its place and size whatever the window.
    auto button = eng::Sprite::create(kRepairImages[0]);
    button->setPosition(m_info.repair->pos);
    m_repairButton = addChild(std::move(button), 2);

    m_repairBounceDelay = eng::randomInt(kRepairBounceMin, kRepairBounceMax);
    m_repairButton->runAction(eng::animate({kRepairImages[0], kRepairImages[1]}, 0.2f, -1));
    // Runs beside the frame animation, as one changes the image and the other the scale. The pause
    // is drawn once and kept: a draw of 4 gives a bounce every 5 s, 4 of waiting and 1 of scaling.
    m_repairButton->runAction(
        eng::repeatForever(eng::seq(eng::delay(static_cast<float>(m_repairBounceDelay)),
                                    eng::easeBackIn(eng::scaleTo(0.5f, 1.2f)), eng::scaleTo(0.5f, 1.0f))));
}

bool PlayScene::pressRepairIfHit(eng::Vec2 p) {
    if (!m_repairButton || !hits(m_repairButton, p) || m_repairButton->opacity() != 255) return false;
    playEffect(kRepairClick);
    // Both values are set before the scene changes, because Level_page() in the repair level reads
    // them to return here.
    isRepairLevel = true;
    WhichToyRepair = m_info.listNumber;
    // The level opens 1 s after the press, from the last step of the button's sequence.
    m_repairButton->runAction(eng::seq(eng::scaleTo(0.5f, 1.1f), eng::scaleTo(0.5f, 1.0f),
                                       eng::callFunc([this] { openRepairLevel(); })));
    return true;
}

void PlayScene::openRepairLevel() {
    // The hook runs while this scene is still current, so a derived scene can finish its own work
    // first.
    beforeRepairChange();
    // `repair` holds a value here, since this runs from the button and the button is created only
    // with a link.
    changeScene(m_info.repair->target);
}

} // namespace tunaloo
