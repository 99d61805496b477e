/*
 * Runs the buttons, back key, timed sounds and completion popup that lie over a level. A touch is
 * sorted in touchBegan() by which popup is up, and reaches the corner buttons only when none
 * claims it. Taps on those buttons run their action after a short delay, while the back key calls
 * Level_page() directly. Level_page() then either returns from a repair level or opens the exit
 * popup, depending on the shared `isRepairLevel`. The completion popup is built once in init() and
 * is opened and closed by its scale alone.
 */
#include "game/overlays/setting_penal.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/store.h"
#include "game/app/app_shell.h"
#include "game/app/game_state.h"
#include "game/overlays/exit_popoup_view.h"

namespace tunaloo {

namespace {

constexpr const char* kTapSound = "button_tap.mp3";
constexpr float kMoreDelay = 0.1f;
constexpr float kBackDelay = 0.4f;
constexpr float kPopupCloseTime = 0.3f;
// Above the exit popup's 100, so the completion popup draws over it if both are there.
constexpr int kPopupZ = 110;
constexpr int kExitPopupZ = 100;

// The play scenes with a repair button, by their list number.
struct PlayScene {
    int whichToyRepair;
    const char* scene;
};
// The numbers must match the `listNumber` of each scene, because pressRepairIfHit() stores that
// number in WhichToyRepair. The row type shares its name with the class in PlayScene.h; including
// that header here would make the name ambiguous.
constexpr PlayScene kPlayScenes[] = {
    {2, "Unicorn_Piano"},  {7, "Guitar3"},         {9, "Radio_Piano"},    {14, "Drum_Piano"},
    {15, "Toy1LevelPlay"}, {16, "Toy2LevelPlay"},  {17, "Toy3LevelPlay"}, {18, "Toy4LevelPlay"},
    {20, "Toy6LevelPlay"}, {25, "Toy11LevelPlay"},
};

} // namespace

bool setting_penal::init() {
    // A level always starts with no popup over it. The level-complete flag is cleared too: the back
    // key may leave a level while its popup is up, and a flag left set would lock every later level.
    isExitShow = false;
    isPopUpOpen = false;
    computeScaleFactors();
    m_more = addSprite("btn_more.png", {974, 600});
    m_back = addSprite("btn_back.png", {50, 600});
    buildCompletionPopup();
    scheduleFrameUpdate();
    addKeyListener();
    addTouchListener();
    return true;
}

void setting_penal::buildCompletionPopup() {
    auto layer = eng::Layer::create();
    // Scale 0 is the closed state, so the popup exists from the start but is not seen.
    layer->setScale(0);
    m_popup = addChild(std::move(layer), kPopupZ);

    auto add = [this](const std::string& image, float x, float y) {
        auto sprite = eng::Sprite::create(image);
        // The children carry the screen fitting (`at`, sx, sy) themselves, which leaves the
        // layer's own scale free to mean open or closed.
        sprite->setPosition(at(x, y));
        sprite->setScale(sx, sy);
        return m_popup->addChild(std::move(sprite));
    };
    eng::Sprite* dim = add("Cmp_Bg.png", 512, 384);
    dim->setColor(eng::Color3B::black());
    dim->setOpacity(150);
    add("Cmp_Rays.png", 512, 384);
    add("Cmp_Popup.png", 511, 334);
    m_popupClose = add("Cmp_Close.png", 788, 559);
    // Indexed by button number minus one: button 1 stands at x 506 between button 2 at 317 and
    // button 3 at 696.
    const float buttonX[3] = {506, 317, 696};
    for (int i = 0; i < 3; ++i)
        m_popupButtons[i] = add(eng::format("Cmp_PopBtn%d.png", i + 1), buttonX[i], 128);
}

eng::Sprite* setting_penal::completionButton(int n) const {
    return n >= 1 && n <= 3 ? m_popupButtons[n - 1] : nullptr;
}

bool setting_penal::isCompletionOpen() const {
    // An exact comparison: as soon as the closing animation moves the scale off 1 the popup counts
    // as closed, and touches are no longer sent to it.
    return m_popup->scaleX() == 1.0f && m_popup->scaleY() == 1.0f;
}

const char* setting_penal::playSceneFor(int whichToyRepair) {
    for (const PlayScene& row : kPlayScenes)
        if (row.whichToyRepair == whichToyRepair) return row.scene;
    return nullptr;
}

// ---- input ------------------------------------------------------------------------------------------

void setting_penal::touchBegan(const TouchPoint& t) {
    if (isPopUpOpen) return;
    // Tested before `isExitShow`, so the popup's buttons also react while that flag is set.
    if (isCompletionOpen()) {
        // Only the popup reacts while it is open, even where the corner buttons show beside it.
        completionTouch(t.world);
        return;
    }
    if (isExitShow) return;
    if (m_more->boundingBox().contains(t.pos)) {
        pressButton(m_more, kTapSound, kMoreDelay, &setting_penal::more_app);
    } else if (m_back->boundingBox().contains(t.pos)) {
        pressButton(m_back, kTapSound, kBackDelay, &setting_penal::Level_page);
    }
}

void setting_penal::completionTouch(eng::Vec2 world) {
    // The boxes of the close button and the numbered buttons are in the popup layer's space, hence
    // the conversion from world coordinates.
    eng::Vec2 p = m_popup->convertToNodeSpace(world);
    if (m_popupClose->boundingBox().contains(p)) {
        isExitShow = false;
        m_popupClose->stopAllActions();
        eng::audio().stopAllEffects();
        pressFeedback(m_popupClose, nullptr);
        m_popup->runAction(eng::easeBackIn(eng::scaleTo(kPopupCloseTime, 0)));
        return;
    }
    // Button 2 (next) is not one of them: the quiz hides it, and it never reacts.
    for (int n : {1, 3}) {
        eng::Sprite* button = m_popupButtons[n - 1];
        // A button that is faded, even slightly, is skipped just like one that was missed.
        if (!button->boundingBox().contains(p) || button->opacity() != 255) continue;
        isExitShow = false;
        pressFeedback(button, nullptr);
        if (n == 3) {
            AppShell::ShowMore();
        } else {
            eng::audio().stopAllEffects();
            m_popup->runAction(eng::easeBackIn(eng::scaleTo(kPopupCloseTime, 0)));
            // Waits for the same 0.3 s as the closing animation, so the new quiz opens when the
            // popup has shrunk away.
            scheduleOnce(&setting_penal::showCurrLvl, kPopupCloseTime);
        }
        return;
    }
}

void setting_penal::onKeyReleased(int keyCode) {
    if (keyCode == eng::kKeyBack) Level_page();
}

// ---- actions ------------------------------------------------------------------------------------------

void setting_penal::Level_page(float) {
    if (isRepairLevel) {
        TextToSpeechController::stopSpeech();
        // Cleared before the scene changes; left set, the next back action would take this branch
        // again instead of opening the exit popup. With WhichToyRepair at 16 the scene is
        // "Toy2LevelPlay"; a number without a row changes no scene.
        isRepairLevel = false;
        if (const char* scene = playSceneFor(WhichToyRepair)) changeScene(scene);
        return;
    }
    // Keeps a second popup from being stacked on the first. The test belongs here because the back
    // key comes straight to this method, and a tap arrives 0.4 s late, when the flag may have
    // changed.
    if (isExitShow) return;
    if (auto popup = ExitPopoupView::create()) addChild(std::move(popup), kExitPopupZ);
    isExitShow = true;
    // The host may show its rectangle ad while the exit popup is up.
    eng::store().setBool(keys::rectads, true);
    eng::store().flush();
}

void setting_penal::more_app(float) {
    AppShell::ShowMore();
}

void setting_penal::showCurrLvl(float) {
    changeScene("Knowyourinstrument");
}

// ---- sounds ------------------------------------------------------------------------------------------

void setting_penal::PlaySound(const std::string& file) {
    playEffect(file);
}

void setting_penal::PlaySound(const std::string& file, float seconds) {
    // A request during a pending sound is dropped, not queued. With a 2 s sound started at 0 s, a
    // call at 1 s plays nothing and one made after the stop at 2 s plays.
    if (m_soundBusy) return;
    m_soundBusy = true;
    // The id is kept so that stopSound() ends this effect alone and leaves others playing.
    m_soundId = playEffect(file);
    scheduleOnce(&setting_penal::stopSound, seconds);
}

void setting_penal::stopSound(float) {
    eng::audio().stopEffect(m_soundId);
    m_soundBusy = false;
}

void setting_penal::appreciation_sounds(float) {
    int n = eng::randomInt(0, 9);
    // The draw runs from 0 to 9 and the files from 1 to 10, hence the + 1: a draw of 0 plays
    // "appreciation_sound_1.mp3".
    playEffect(eng::format("appreciation_sound_%d.mp3", n + 1));
}

void setting_penal::level_complete_sound(float) {}

} // namespace tunaloo
