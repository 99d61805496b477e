/*
 * Shows the mode icons and turns a tap into global game state plus a scene change. A mode tap
 * marks the screen busy, sets the globals for that mode and changes scene at once, while the back
 * and more-games buttons act after a press delay through scheduled callbacks. The busy marker is
 * simply whether the background is running an action, so adding a looping action to the background
 * would block the modes for good.
 */
#include "game/menus/MainLevelScreen.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/app/app_shell.h"
#include "game/app/game_state.h"
#include "game/frame/scene_registry.h"
#include "game/menus/ad_pacing.h"

namespace tunaloo {

TUNALOO_REGISTER_SCENE(MainLevelScreen)

namespace {
constexpr float kPressDelay = 0.5f;
constexpr float kFade = 0.5f;
const char* const kTapSound = "pop_13.mp3";

constexpr SpriteRow kBackground{"MainLevelScreen_Bg.png", {512, 384}};
constexpr SpriteRow kHeading{"MLS_SelLvl.png", {514, 606}};
constexpr SpriteRow kNote{"MLS_MusicalNote_Anim1.png", {520, 136}};
constexpr SpriteRow kMoreGames{"MLS_MoreGames.png", {493, 120}};
constexpr SpriteRow kBack{"btn_back.png", {50, 600}};
// Mode 2 is parked off screen: it is never offered.
constexpr eng::Vec2 kModePositions[MainLevelScreen::kModes] = {
    {194, 397}, {25000, 0}, {516, 398}, {841, 401}};
// Design positions; the left girl comes first and starts by moving down.
constexpr eng::Vec2 kGirlPositions[2] = {{209, 74}, {794, 113}};
constexpr float kGirlBob = 10, kGirlBobSeconds = 1.0f;

constexpr float kPromptDelay = 0.2f;
constexpr float kModeSqueeze = 0.8f, kModeSqueezeSeconds = 0.1f;
constexpr float kHopSeconds = 0.5f, kHopHeight = 50, kWiggle = 10, kWiggleSeconds = 0.5f;

// Where each mode leads; mode 2 leads nowhere.
const char* const kModeScenes[MainLevelScreen::kModes] = {"Toyplaylevelscreen", nullptr, "ShopView",
                                                          "Knowyourinstrument"};
} // namespace

bool MainLevelScreen::init() {
    // Every visit starts outside the play and repair activities.
    isRepairLevel = false;
    isPlayLevel = false;
    // No exit popup is ever shown over a menu: a flag a level left set would lock every tap here.
    isExitShow = false;
    return GameLayer::init();
}

void MainLevelScreen::buildContent() {
    m_background = addSprite(kBackground);
    m_heading = addSprite(kHeading);
    m_note = addSprite(kNote);
    for (int i = 0; i < kModes; ++i)
        m_modes[i] = addSprite(eng::format("MLS_Lvl%d.png", i + 1), kModePositions[i]);
    m_moreGames = addSprite(kMoreGames);
    m_back = addSprite(kBack);
    for (int i = 0; i < 2; ++i) {
        m_girls[i] = addSprite(eng::format("MLS_Girl%d.png", i + 1), kGirlPositions[i]);
        // Overrides the window factors addSprite has just applied: the girls keep their image
        // size, while their positions still follow the window.
        m_girls[i]->setScale(1);
        float first = i == 0 ? -kGirlBob : kGirlBob; // the two girls bob in opposite phase
        // The two moves cancel out, so each girl is back at her start every 2 s and does not
        // drift.
        m_girls[i]->runAction(eng::repeatForever(
            eng::seq(eng::moveBy(kGirlBobSeconds, {0, first}), eng::moveBy(kGirlBobSeconds, {0, -first}))));
    }
    startMoreGamesHop();
    // The prompt's wait is also the first stretch of the busy marker.
    m_background->runAction(eng::seq(
        eng::delay(kPromptDelay),
        eng::callFunc([] { TextToSpeechController::text_To_Speech("Select a level", strVocalLang); })));
}

void MainLevelScreen::startMoreGamesHop() {
    // The pause between hops is drawn once per visit.
    float pause = static_cast<float>(eng::randomInt(1, 2));
    // Nothing accumulates over the loops: the jump lands where it began and the turns of -10 and
    // +10 cancel. The final turn by 0 is just a half-second hold. A pause of 1 makes the cycle 3
    // s, a pause of 2 makes it 4 s.
    m_moreGames->runAction(eng::repeatForever(
        eng::seq(eng::delay(pause), eng::jumpBy(kHopSeconds, {0, 0}, kHopHeight, 1),
                 eng::rotateBy(kWiggleSeconds, -kWiggle), eng::rotateBy(kWiggleSeconds, kWiggle),
                 eng::rotateBy(kWiggleSeconds, 0))));
}

void MainLevelScreen::touchBegan(const TouchPoint& t) {
    // Back and more games are tested before the busy check, so they respond even while mode taps
    // are ignored.
    if (m_back->boundingBox().contains(t.pos)) {
        pressButton(m_back, kTapSound, kPressDelay, &MainLevelScreen::redirectToHome);
        return;
    }
    if (m_moreGames->boundingBox().contains(t.pos)) {
        pressButton(m_moreGames, kTapSound, kPressDelay, &MainLevelScreen::showMore);
        return;
    }
    // True during the prompt's 0.2 s wait after opening and for kBusySeconds after a mode tap.
    if (m_background->numberOfRunningActions() > 0) return; // busy
    for (int i = 0; i < kModes; ++i) {
        eng::Sprite* icon = m_modes[i];
        if (!icon->boundingBox().contains(t.pos)) continue;
        playEffect(kTapSound);
        // Starts the busy second before the mode opens, so a second tap during the fade cannot
        // open another one.
        m_background->runAction(eng::delay(kBusySeconds));
        icon->runAction(eng::seq(eng::scaleTo(kModeSqueezeSeconds, kModeSqueeze * sx, kModeSqueeze * sy),
                                 eng::scaleTo(kModeSqueezeSeconds, sx, sy)));
        // Modes are numbered from 1, icons from 0.
        m_lastMode = i + 1;
        openMode(m_lastMode);
        return;
    }
}

// The globals must be set before changeScene, because creating the next scene already runs its
// layer's set-up, which may read them.
void MainLevelScreen::openMode(int mode) {
    switch (mode) {
    case 1:
        whichLevel = 1;
        WhichMainLevel = 1;
        break;
    case 3:
        isRepairLevel = false;
        WhichMainLevel = 3;
        requestInterstitial();
        break;
    case 4:
        WhichMainLevel = 4;
        Whichinstrument = 1;
        isRepairLevel = false;
        requestInterstitial();
        break;
    default:
        // Returning here also keeps the null entry of kModeScenes from reaching changeScene, which
        // builds a std::string from it.
        return; // mode 2 is never offered
    }
    changeScene(kModeScenes[mode - 1], kFade);
}

void MainLevelScreen::requestInterstitial() {
    // The zero delay hands the ad to the scheduler instead of showing it inside the touch handler.
    if (countActivityEntry()) scheduleOnce(&MainLevelScreen::showInterstitial, 0.0f);
}

void MainLevelScreen::showInterstitial(float) {
    AppShell::ShowInterstitial();
}
void MainLevelScreen::showMore(float) {
    AppShell::ShowMore();
}
void MainLevelScreen::redirectToHome(float) {
    changeScene("MainScreen", kFade);
}

void MainLevelScreen::onKeyReleased(int keyCode) {
    if (keyCode != eng::kKeyBack) return;
    eng::audio().stopAllEffects();
    // Drops a button press still waiting out kPressDelay; otherwise its callback could fire after
    // this scene change has begun.
    unscheduleAllCallbacks();
    changeScene("MainScreen", kFade);
}

} // namespace tunaloo
