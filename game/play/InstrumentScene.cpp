/*
 * Sets up an instrument scene in a fixed order and offers the small animations and sounds its keys
 * use. init() leaves the scene's own nodes to buildContent(), which runs once the scale factors,
 * overlays and background exist.
 */
#include "game/play/InstrumentScene.h"

namespace tunaloo {

bool InstrumentScene::init() {
    storeRectadsOff();
    addKeyListener();
    // Has to come before any node is added, since place() and scaleFor() multiply by these
    // factors.
    computeScaleFactors();
    reportScreen(screenName());
    // The overlays can be added before the background because their z of 100 keeps them above it.
    addPanelAndParticles();
    startBannerFit(bannerPeriod());
    addNode({.image = kBackground, .pos = {512, 384}});
    addRepairButton();
    buildContent();
    addTouchListener();
    scheduleFrameUpdate();
    TouchOn();
    return true;
}

void InstrumentScene::pulseOnEntry(std::span<eng::Sprite* const> keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
        // The first key waits 0.4 s and the eighth 1.1 s. The pulse ends at exactly (sx, sy), so
        // it suits keys whose row scale is 1.
        float wait = 0.3f + 0.1f * static_cast<float>(i + 1);
        keys[i]->runAction(
            eng::seq(eng::delay(wait), eng::scaleTo(0.2f, sx, sy + 0.05f), eng::scaleTo(0.1f, sx, sy)));
    }
}

void InstrumentScene::keyPulse(eng::Node* key, float dy) {
    key->runAction(eng::seq(eng::scaleTo(0.2f, sx, sy + dy), eng::scaleTo(0.1f, sx, sy)));
}

void InstrumentScene::playNote(const std::string& file) {
    // Stopping comes first; in the other order the new note would be silenced too.
    eng::audio().stopAllEffects();
    playEffect(file);
}

void InstrumentScene::showFor(eng::Node* node, float seconds) {
    node->runAction(eng::seq(eng::show(), eng::delay(seconds), eng::hide()));
}

} // namespace tunaloo
