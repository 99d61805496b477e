/*
 * Sets up a toy scene in a fixed order and supplies the small actions that toys combine in their
 * touch handlers. init() calls the toy's own hooks, buildContent() and startIdle(), between the
 * common steps. The helpers share one convention, tag 1 for a pressed button, which pressDown()
 * sets and releaseButtons() clears.
 */
#include "game/play/ToyPlayScene.h"

#include "engine/core/log.h"
#include "game/overlays/hint.h"
#include "game/overlays/setting_penal.h"

namespace tunaloo {

bool ToyPlayScene::init() {
    storeRectadsOff();
    addKeyListener();
    computeScaleFactors();
    startBannerFit(bannerPeriod());
    reportScreen(screenName());
    addPanelAndParticles();
    // The hint must exist before buildContent(), where toys ask for their first hint; pressHint()
    // does nothing while m_hint is null.
    m_hint = addChild(Hint::create(), 90);
    addSprite(kBackground, {512, 384}); // the one toy node that follows the window
    addRepairButton();
    buildContent();
    addTouchListener();
    scheduleFrameUpdate();
    if (touchOnAtSetUp()) TouchOn();
    startIdle();
    return true;
}

void ToyPlayScene::panelSound(const std::string& file) {
    if (m_panel) m_panel->PlaySound(file);
}

void ToyPlayScene::pressHint(float delay, eng::Vec2 p) {
    if (m_hint) m_hint->pressHint(delay, p);
}

void ToyPlayScene::hideHand() {
    if (m_hint) m_hint->HideHandHint();
}

void ToyPlayScene::pressPulse(eng::Node* node, float a, float b) {
    // Both scales are absolute, so b should be the node's resting scale.
    node->runAction(eng::seq(eng::scaleTo(0.25f, a), eng::delay(0.1f), eng::scaleTo(0.25f, b)));
}

void ToyPlayScene::idlePulse(eng::Node* node) {
    node->runAction(eng::seq(eng::scaleTo(0.5f, 0.95f), eng::delay(0.2f), eng::scaleTo(0.5f, 1.0f)));
}

void ToyPlayScene::twoFrameLoop(eng::Node* node, const std::string& a, const std::string& b, float wait,
                                float perFrame) {
    // An endless action cannot sit inside a sequence, so the wait starts it.
    node->runAction(eng::seq(eng::delay(wait), eng::callFunc([node, a, b, perFrame] {
                                 node->runAction(eng::animate({a, b}, perFrame, -1));
                             })));
}

void ToyPlayScene::wooferFlicker(eng::Sprite* woofer, const std::string& first, const std::string& second) {
    // Each step keeps its own copy of the file name, since the texture changes happen after this
    // function has returned.
    auto image = [woofer](std::string file) {
        return eng::callFunc([woofer, file] { woofer->setTexture(file); });
    };
    woofer->runAction(eng::seq(image(second), eng::delay(0.25f), image(first), eng::delay(0.25f),
                               image(second), eng::delay(0.25f), image(first), eng::delay(0.15f),
                               image(second), eng::delay(0.25f), image(first)));
}

void ToyPlayScene::pressDown(eng::Sprite* button, const std::string& onImage) {
    button->setTexture(onImage);
    button->setTag(1);
}

void ToyPlayScene::releaseButtons(std::span<eng::Sprite* const> buttons, const char* offFormat) {
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Buttons that are not pressed keep their current image. With "toy12_btn%d_off.png", index
        // 2 is reset to toy12_btn3_off.png.
        if (buttons[i]->tag() != 1) continue;
        buttons[i]->setTexture(eng::format(offFormat, static_cast<int>(i + 1)));
        buttons[i]->setTag(0);
    }
}

} // namespace tunaloo
