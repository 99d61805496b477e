/*
 * Sets up a layer in a fixed order and turns engine input into calls on the layer's virtual
 * handlers. Key listener, scale factors and banner timer come first, then the content, then touch
 * and the per-frame update. The factors must precede the content, because addSprite and at()
 * multiply by them. The input switch belongs to the director, not to the layer, so turning it off
 * silences other layers as well.
 */
#include "game/frame/game_layer.h"

#include "engine/core/log.h"
#include "engine/core/store.h"
#include "engine/director/director.h"
#include "game/app/app_shell.h"
#include "game/app/game_state.h"
#include "game/frame/scene_registry.h"

namespace tunaloo {

bool GameLayer::init() {
    beginSetUp();
    buildContent();
    endSetUp();
    return true;
}

void GameLayer::TouchOn() { eng::director().events().setEnabled(true); }
void GameLayer::TouchOff() { eng::director().events().setEnabled(false); }

void GameLayer::beginSetUp() {
    storeRectadsOff();
    addKeyListener();
    computeScaleFactors();
    if (const char* name = screenName()) reportScreen(name);
    startBannerFit(bannerPeriod());
}

void GameLayer::endSetUp() {
    addTouchListener();
    scheduleFrameUpdate();
    TouchOn();
}

void GameLayer::storeRectadsOff() {
    eng::store().setBool(keys::rectads, false);
    eng::store().flush();
}

void GameLayer::addKeyListener() {
    eng::KeyListener l;
    l.onReleased = [this](int code) { onKeyReleased(code); };
    eng::director().events().addKeyListener(this, std::move(l));
}

void GameLayer::computeScaleFactors() {
    eng::Size win = eng::director().winSize();
    // Design space is 1024 x 768. A 1280 x 768 window gives sx 1.25, sy 1 and s 1.125.
    sx = win.width * (1.0f / 1024.0f);
    sy = win.height / 768.0f;
    s = (sx + sy) * 0.5f;
}

void GameLayer::reportScreen(const std::string& name) { AppShell::sendScreenName(name); }

void GameLayer::startBannerFit(float period) {
    AppShell::GetBannerHeight(this);
    runAction(eng::repeatForever(eng::seq(eng::delay(period), eng::callFunc([this] { AppShell::GetBannerHeight(this); }))));
}

void GameLayer::addTouchListener() {
    eng::TouchListener l;
    // The returned lambda outlives this function, so it copies phase and handler instead of
    // referring to them.
    auto route = [this](eng::TouchPhase phase, void (GameLayer::*handler)(const TouchPoint&)) {
        return [this, phase, handler](const eng::Touches& t) {
            // The empty test must come first, since firstTouch reads the front element.
            if (t.empty() || !acceptsTouch(phase)) return;
            (this->*handler)(firstTouch(t));
        };
    };
    l.onBegan = route(eng::TouchPhase::Began, &GameLayer::touchBegan);
    l.onMoved = route(eng::TouchPhase::Moved, &GameLayer::touchMoved);
    l.onEnded = route(eng::TouchPhase::Ended, &GameLayer::touchEnded);
    l.onCancelled = route(eng::TouchPhase::Ended, &GameLayer::touchEnded);
    eng::director().events().addTouchListener(this, std::move(l));
}

void GameLayer::scheduleFrameUpdate() { scheduleUpdate(); }

bool GameLayer::acceptsTouch(eng::TouchPhase phase) const {
    // Moves still pass while isExitShow is set; only began and ended are held back.
    return phase == eng::TouchPhase::Moved || !isExitShow;
}

TouchPoint GameLayer::firstTouch(const eng::Touches& touches) const {
    const eng::Touch& t = touches.front();
    return {convertToNodeSpace(t.location), t.location, t.delta()};
}

eng::Sprite* GameLayer::addSprite(const std::string& image, eng::Vec2 designPos, int z) {
    auto sprite = eng::Sprite::create(image);
    sprite->setPosition(at(designPos.x, designPos.y));
    sprite->setScale(sx, sy);
    return addChild(std::move(sprite), z);
}

void GameLayer::pressFeedback(eng::Node* button, const char* sound) {
    if (sound) playEffect(sound);
    // The targets are absolute, so the button ends at sx, sy whatever scale it started from. At sx
    // 1 it shrinks to 0.8 first.
    if (button) button->runAction(eng::seq(eng::scaleTo(0.2f, sx - 0.2f, sy - 0.2f), eng::scaleTo(0.1f, sx, sy)));
}

bool GameLayer::changeScene(const std::string& className, float fade) {
    auto scene = createScene(className);
    // Built before anything is replaced, so an unknown name leaves the running scene in place.
    if (!scene) {
        eng::log("scene '%s' is not built yet", className.c_str());
        return false;
    }
    eng::director().replaceScene(std::move(scene), fade);
    return true;
}

} // namespace tunaloo
