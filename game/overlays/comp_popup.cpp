#include "game/overlays/comp_popup.h"

#include "game/app/app_shell.h"
#include "game/app/game_state.h"
#include "game/overlays/particle.h"

namespace tunaloo {

namespace {

constexpr const char* kTapSound = "button_tap.mp3";
constexpr float kLeaveInterval = 0.5f;

// The repair level each play scene's repair button opens, by the scene's list number.
struct RepairLevel {
    int whichToyRepair;
    const char* scene;
};
constexpr RepairLevel kRepairLevels[] = {
    {2, "Instrument1CleanRepair"},  {7, "Instrument2CleanRepair"}, {9, "Instrument3CleanRepair"},
    {14, "Instrument4CleanRepair"}, {15, "Toy1LevelRepairing"},    {16, "Toy5LevelRepairing"},
    {17, "Toy6LevelRepairing"},     {18, "Toy2LevelRepairing"},    {20, "Toy3LevelReparing"},
    {25, "Toy4LevelRepairing"},
};

// A button still at scale 0 has an empty box, which takes no tap.
bool hits(const eng::Node* node, eng::Vec2 p) { return node->boundingBox().contains(p); }

// Pop-in: from nothing, after a wait, to full size in 0.5 s.
void popIn(eng::Node* node, float wait) {
    node->setScale(0);
    node->runAction(eng::seq(eng::delay(wait), eng::scaleTo(0.5f, 1.0f)));
}

} // namespace

bool Comp_popup::init() {
    storeRectadsOff();
    addKeyListener();
    computeScaleFactors();
    AppShell::sendLevelCompleteStatus("ComPopShow");

    if (auto particle = Particle::create()) m_particle = addChild(std::move(particle), 100);
    isPopUpOpen = true;

    eng::Sprite* backdrop = addSprite("loading_LandScape_background.png", {512, 384});
    backdrop->setScale(1.2f);
    backdrop->setOpacity(180);

    m_rays = addSprite("Complete_PopUp_Rays.png", {515, 352});
    m_rays->runAction(eng::repeatForever(eng::rotateTo(20.0f, 720.0f))); // one full turn every 20 s

    m_star = addSprite("Complete_Twinklestar1.png", {514, 420});
    m_star->runAction(eng::animate({"Complete_Twinklestar1.png", "Complete_Twinklestar2.png"}, 0.5f, -1));

    addSprite("Complete_PopUp.png", {514, 350});
    addSprite("Complete_ToyStand.png", {514, 352});

    m_toy = addSprite("Complete_PopUp_Toy1.png", {510, 250});
    popIn(m_toy, 0.3f);
    m_toy->runAction(eng::animate({"Complete_PopUp_Toy1.png", "Complete_PopUp_Toy2.png"}, 0.5f, -1));

    m_levelButton = addSprite("Complete_PopUp_Btn1.png", {360, 162});
    popIn(m_levelButton, 1.0f);
    m_replayButton = addSprite("Complete_PopUp_Btn2.png", {664, 162});
    popIn(m_replayButton, 1.0f);

    m_moreButton = addSprite("Complete_PopUp_Btn3.png", {515, 179});
    m_moreButton->setAnchorPoint({0.5f, 1.0f});
    popIn(m_moreButton, 1.5f);
    m_moreButton->runAction(eng::animate({"Complete_PopUp_Btn3.png", "Complete_PopUp_Btn3_1.png"}, 0.5f, -1));

    if (m_particle) m_particle->showParticle(at(512, 384), true, 0.5f);
    eng::audio().playEffect("levelcompleteSFX.mp3");
    eng::audio().playEffect("LevelCompleted.mp3");

    endSetUp();
    return true;
}

// ---- input ------------------------------------------------------------------------------------------

void Comp_popup::touchBegan(const TouchPoint& t) {
    if (hits(m_replayButton, t.pos)) {
        pressAndLeave(m_replayButton, "ComPopReplay", &Comp_popup::changeScene);
    } else if (hits(m_levelButton, t.pos)) {
        pressAndLeave(m_levelButton, "ComPopLevelBtn", &Comp_popup::reDirectLevelSc);
    } else if (hits(m_moreButton, t.pos)) {
        pressMoreApps();
    }
}

void Comp_popup::pressAndLeave(eng::Sprite* button, const char* status, void (Comp_popup::*leave)(float)) {
    AppShell::sendLevelCompleteStatus(status);
    eng::audio().playEffect(kTapSound);
    button->runAction(eng::seq(eng::scaleTo(0.2f, 0.8f), eng::delay(0.1f), eng::scaleTo(0.2f, 1.0f)));
    schedule(leave, kLeaveInterval);
    // Cleared at once: the level underneath reacts again while the scene change is pending.
    isPopUpOpen = false;
}

void Comp_popup::pressMoreApps() {
    eng::audio().playEffect(kTapSound);
    AppShell::sendLevelCompleteStatus("ComPopMoreAppBtn");
    // The press is measured from the button's full size, not from the scale it has at the tap:
    // taps coming faster than the press lasts would otherwise shrink it step by step.
    constexpr float rest = 1.0f;
    m_moreButton->runAction(eng::seq(eng::scaleTo(0.1f, rest - 0.1f),
                                     eng::easeBackOut(eng::scaleTo(0.1f, rest)),
                                     eng::callFunc([] { AppShell::ShowMore(); })));
}

// ---- leaving ------------------------------------------------------------------------------------------

const char* Comp_popup::repairSceneFor(int whichToyRepair) {
    for (const RepairLevel& row : kRepairLevels)
        if (row.whichToyRepair == whichToyRepair) return row.scene;
    return nullptr;
}

const char* Comp_popup::replayScene() {
    if (isRepairLevel) return repairSceneFor(WhichToyRepair);
    return WhichMainLevel == 3 ? "ShopView" : nullptr;
}

void Comp_popup::changeScene(float) {
    // No target: the popup stays and this keeps running, doing nothing.
    if (const char* scene = replayScene()) GameLayer::changeScene(scene);
}

void Comp_popup::reDirectLevelSc(float) {
    GameLayer::changeScene("MainLevelScreen");
}

} // namespace tunaloo
