#pragma once
// The frame every screen, level and overlay of the game is built on: a full-screen layer with its
// own scale factors, a set-up made of the common steps (each callable on its own, for the scenes
// that leave one out or change the order), one touch and one key listener, the shared input switch,
// the standard button press and scene changes by class name.

#include <memory>
#include <string>

#include "engine/actions/action.h"
#include "engine/audio/audio_engine.h"
#include "engine/input/events.h"
#include "engine/nodes/node.h"
#include "engine/nodes/sprite.h"

namespace tunaloo {

// The first touch of an event, as a handler sees it.
struct TouchPoint {
    eng::Vec2 pos;   // in the layer's coordinates
    eng::Vec2 world; // design units
    eng::Vec2 delta; // movement since the previous event
};

// One sprite of a scene's node table: image, design position, z-order.
struct SpriteRow {
    const char* image;
    eng::Vec2 pos;
    int z = 0;
};

class GameLayer : public eng::Layer {
public:
    const char* typeName() const override { return "Layer"; }

    // Set-up. The default runs the common steps around buildContent(); a scene whose set-up
    // differs overrides it and calls the steps itself.
    virtual bool init();

    // Input switch shared by every node of the game.
    static void TouchOn();
    static void TouchOff();

protected:
    // --- what a scene says about itself ------------------------------------------------------------
    virtual const char* screenName() const { return nullptr; } // null: none reported
    virtual float bannerPeriod() const { return 1.0f; }
    virtual void buildContent() {}

    // --- the common set-up steps, in their usual order ----------------------------------------------
    void storeRectadsOff();     // "rectads" false, flushed
    void addKeyListener();      // key released -> onKeyReleased
    void computeScaleFactors(); // sx, sy, s from the window size
    void reportScreen(const std::string& name);
    void startBannerFit(float period); // fit now, then again every period
    void addTouchListener();    // began / moved / ended, cancelled as ended
    void scheduleFrameUpdate(); // per-frame update()
    // Steps up to the content (rectads, key listener, factors, screen name, banner fit).
    void beginSetUp();
    // Steps after the content (touch listener, per-frame update, TouchOn).
    void endSetUp();

    // --- input -------------------------------------------------------------------------------------
    virtual void touchBegan(const TouchPoint&) {}
    virtual void touchMoved(const TouchPoint&) {}
    virtual void touchEnded(const TouchPoint&) {}
    virtual void onKeyReleased(int /*keyCode*/) {}
    // Whether the handlers hear this phase now: began and ended are ignored while the exit popup
    // is up. Scenes that also yield to the level-complete popup add that here.
    virtual bool acceptsTouch(eng::TouchPhase phase) const;

    // --- helpers ---------------------------------------------------------------------------------------
    eng::Vec2 at(float x, float y) const { return {x * sx, y * sy}; } // design position in the layer
    // A sprite scaled by the factors at a design position.
    eng::Sprite* addSprite(const std::string& image, eng::Vec2 designPos, int z = 0);
    eng::Sprite* addSprite(const SpriteRow& row) { return addSprite(row.image, row.pos, row.z); }
    static unsigned playEffect(const std::string& file, bool loop = false) { return eng::audio().playEffect(file, loop); }

    // The standard press: the tap sound, a squeeze (0.2 s) and back (0.1 s), and the button's action
    // once after `delay` seconds on this layer.
    template <class T> void pressButton(eng::Node* button, const char* sound, float delay, void (T::*action)(float)) {
        pressFeedback(button, sound);
        scheduleOnce(action, delay);
    }
    void pressFeedback(eng::Node* button, const char* sound);

    // Replaces the running scene with a new one of the named class (nothing for an unknown class).
    static bool changeScene(const std::string& className, float fade = 0.0f);

    float sx = 1, sy = 1, s = 1;

private:
    TouchPoint firstTouch(const eng::Touches& touches) const;
};

// The scene factory (a new scene holding a new layer) and the layer factory (set-up run; a failed
// set-up gives nothing).
template <class T> std::unique_ptr<T> makeLayer() {
    auto layer = std::make_unique<T>();
    if (!layer->init()) return nullptr;
    return layer;
}
template <class T> std::unique_ptr<eng::Scene> makeScene() {
    auto scene = eng::Scene::create();
    if (auto layer = makeLayer<T>()) scene->addChild(std::move(layer));
    return scene;
}

// Gives a layer class its factories.
#define TUNALOO_LAYER(Class)                                                                           \
public:                                                                                                \
    static std::unique_ptr<Class> create() { return ::tunaloo::makeLayer<Class>(); }                   \
    static std::unique_ptr<eng::Scene> createScene() { return ::tunaloo::makeScene<Class>(); }         \
    const char* typeName() const override { return #Class; }

} // namespace tunaloo
