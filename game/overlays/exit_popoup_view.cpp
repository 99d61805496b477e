/*
 * Builds the exit popup's sprites and answers taps on them when the finger lifts. init() creates
 * the sprites for a landscape window and then starts the idle animations, which need those
 * sprites. touchEnded() turns the world point into panel coordinates and hands it to the handler
 * of the button that was hit. Yes and no share `isExitShow` with the scene below: clearing it ends
 * the popup's claim on taps and also stops a second answer. Both of them also switch off the
 * stored rectangle-ad flag that setting_penal::Level_page() turns on when it opens the popup.
 */
#include "game/overlays/exit_popoup_view.h"

#include "engine/core/store.h"
#include "engine/director/director.h"
#include "game/app/app_shell.h"
#include "game/app/game_state.h"

namespace tunaloo {

namespace {

constexpr const char* kPressSound = "ButtonPress.mp3";
constexpr const char* kMenuMusic = "bg-music-tunaloo.mp3";
constexpr float kMenuMusicVolume = 0.05f;
constexpr float kMoreAppDelay = 1.0f;

// The yes / no press: squeeze, hold, back.
eng::ActionPtr pressAnimation() {
    // Takes 0.5 s in all (0.2 + 0.1 + 0.2). onNo() chains the removal of the popup after it, so a
    // longer press also keeps the popup on screen longer.
    return eng::seq(eng::scaleTo(0.2f, 0.8f), eng::delay(0.1f), eng::scaleTo(0.2f, 1.0f));
}

void storeRectadsOffNow() {
    // The counterpart of the `true` written in setting_penal::Level_page(); both write the same
    // key, and both flush after it.
    eng::store().setBool(keys::rectads, false);
    eng::store().flush();
}

} // namespace

bool ExitPopoupView::init() {
    addKeyListener();
    addTouchListener();
    computeScaleFactors();

    m_panel = addChild(eng::Layer::create(), 10);
    eng::Size win = eng::director().winSize();
    // Ownership of the sprite passes to m_panel; the returned raw pointer stays usable as long as
    // the panel keeps that child.
    auto add = [this](const char* image, eng::Vec2 pos, int z) {
        auto sprite = eng::Sprite::create(image);
        sprite->setPosition(pos);
        return m_panel->addChild(std::move(sprite), z);
    };
    // In a window that is not wider than high no sprite is built and all the sprite members stay
    // null. idealeffect() and touchEnded() therefore test m_more, which stands for the whole set.
    if (win.width > win.height) {
        eng::Sprite* dim = add("exit_LandsacpeBg.png", {win.width / 2, win.height / 2}, 0);
        dim->setScale(1.3f);
        dim->setOpacity(200);
        add("Exitpop_BACK.png", {784, 352}, 2);
        add("Exitpop_FRONT.png", {784, 349}, 3);
        m_yes = add("Exitpop_yes.png", {632, 192}, 2);
        m_no = add("Exitpop_no.png", {937, 191}, 2);
        m_more = add("Exitpop_1.png", {790, 187}, 2);
        m_decoA = add("Exitpop_A.png", {784, 348}, 4);
        // Both decorations start hidden because their blink sequences begin with a pause and then
        // a show.
        m_decoA->setVisible(false);
        m_decoC = add("Exitpop_C.png", {784, 350}, 4);
        m_decoC->setVisible(false);
    }

    scheduleFrameUpdate();
    // Has to follow the sprite set-up, since it runs its actions on those sprites.
    idealeffect();
    TouchOn();
    return true;
}

void ExitPopoupView::idealeffect() {
    if (!m_more) return;
    // A repeats every 1.75 s (1.0 hidden, 0.75 shown) and C every 1.35 s (0.6 hidden, 0.75 shown).
    // The unequal periods keep the two blinks from staying in step.
    m_decoA->runAction(
        eng::repeatForever(eng::seq(eng::delay(1.0f), eng::show(), eng::delay(0.75f), eng::hide())));
    m_decoC->runAction(
        eng::repeatForever(eng::seq(eng::delay(0.6f), eng::show(), eng::delay(0.75f), eng::hide())));
    eng::Sprite* more = m_more;
    more->runAction(eng::seq(eng::delay(0.5f), eng::callFunc([more] {
                                 more->runAction(eng::animate({"Exitpop_2.png", "Exitpop_1.png"}, 1.0f, -1));
                             })));
}

void ExitPopoupView::more_app(float) {
    AppShell::ShowMore();
}

void ExitPopoupView::onKeyReleased(int keyCode) {
    // The back key quiets the popup but does not close it.
    if (keyCode != eng::kKeyBack) return;
    eng::audio().stopAllEffects();
    unscheduleUpdate();
}

void ExitPopoupView::touchEnded(const TouchPoint& t) {
    if (!m_more) return;
    // The button boxes are in the panel's coordinates, so the world point is converted before the
    // tests.
    eng::Vec2 p = m_panel->convertToNodeSpace(t.world);
    if (m_more->boundingBox().contains(p)) {
        onMoreGames();
    } else if (m_yes->boundingBox().contains(p) && isExitShow) {
        onYes();
    } else if (m_no->boundingBox().contains(p) && isExitShow) {
        onNo();
    }
}

void ExitPopoupView::onMoreGames() {
    AppShell::sendLevelCompleteStatus("ExitPopMoreGame");
    eng::audio().stopAllEffects();
    m_more->runAction(eng::seq(eng::scaleTo(0.1f, 0.95f), eng::easeBackOut(eng::scaleTo(0.1f, 1.0f))));
    // The host page opens 1 s after the tap, well after the 0.2 s button bounce has ended.
    scheduleOnce(&ExitPopoupView::more_app, kMoreAppDelay);
}

void ExitPopoupView::onYes() {
    eng::audio().stopAllEffects();
    eng::audio().stopBackgroundMusic();
    eng::audio().playBackgroundMusic(kMenuMusic, true);
    eng::audio().setBackgroundMusicVolume(kMenuMusicVolume);
    playEffect(kPressSound);
    m_yes->runAction(pressAnimation());
    storeRectadsOffNow();
    isExitShow = false;
    AppShell::sendLevelCompleteStatus("ExitPopY");
    changeScene(isPlayLevel ? "Toyplaylevelscreen" : "MainLevelScreen");
}

void ExitPopoupView::onNo() {
    storeRectadsOffNow();
    playEffect(kPressSound);
    // The popup is removed at the end of the button's own sequence; removing it at once would cut
    // the press animation off.
    m_no->runAction(eng::seq(pressAnimation(), eng::callFunc([this] { removeFromParent(); })));
    AppShell::sendLevelCompleteStatus("ExitPopN");
    // At once: the level underneath takes taps again while the button still animates.
    isExitShow = false;
}

} // namespace tunaloo
