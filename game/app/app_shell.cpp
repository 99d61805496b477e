/*
 * Starts the game on the director and passes its requests to the host activity as static calls.
 * Launch prepares the view, the prices and the host class path before it runs the first scene.
 * Host calls go through callHost(), which reads the global AndroidJniPackage each time, so they
 * need launch to have set it. Banner settings come the other way, from the shared store into
 * viewScaleY and the layer.
 */
#include "game/app/app_shell.h"

#include <cmath>

#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/core/store.h"
#include "engine/director/director.h"
#include "game/app/game_state.h"
#include "game/app/host_bridge.h"
#include "game/frame/scene_registry.h"

namespace tunaloo {

namespace {
std::unique_ptr<AppShell> g_app;

constexpr const char* kTextSignature = "(Ljava/lang/String;)V";
constexpr const char* kVoidSignature = "()V";

// The result of callStatic is dropped, so callers don't learn of a failed lookup.
void callHost(const char* method, const std::string& arg) {
    host().callStatic(AndroidJniPackage, method, kTextSignature, arg);
}
void callHost(const char* method) { host().callStatic(AndroidJniPackage, method, kVoidSignature, std::nullopt); }
} // namespace

AppShell& AppShell::create() {
    // Resetting first ends the old application's audio before the new object is built; assignment
    // alone would do it afterwards.
    g_app.reset();
    g_app = std::make_unique<AppShell>();
    return *g_app;
}

AppShell* AppShell::current() { return g_app.get(); }
void AppShell::destroy() { g_app.reset(); }

AppShell::~AppShell() { eng::audio().end(); }

eng::GLContextAttrs AppShell::initGLContextAttrs() {
    eng::GLContextAttrs attrs{8, 8, 8, 8, 24, 8, 0};
    eng::GLView::setContextAttrs(attrs);
    return attrs;
}

void fillPriceTable() {
    static constexpr int32_t prices[32] = {0,  12, 18, 19, 20, 22, 25, 24, 22, 22, 25, 25, 25, 20, 20, 20,
                                           15, 25, 25, 25, 25, 20, 20, 30, 20, 15, 25, 20, 30, 35, 40, 40};
    // Entry 0 is only a placeholder: items 1 to 31 are written (item 1 costs 12, item 31 costs 40)
    // and other slots keep their values.
    for (int i = 1; i <= 31; ++i) str_priceTag[i] = prices[i];
}

bool AppShell::applicationDidFinishLaunching(const std::string& firstScene) {
    eng::Director& director = eng::director();
    // A view that exists already (the activity was re-created, or the desktop window) is reused.
    if (!director.openGLView()) director.setOpenGLView(std::make_unique<eng::GLView>("Tunaloo"));
    director.setAnimationInterval(1.0 / 60.0);
    fillPriceTable();
    // Set before createScene(), so a scene can call the host while it is built. A stored "a/b"
    // gives "a/b/AppActivity".
    AndroidJniPackage = eng::format("%s/AppActivity", eng::store().getString(keys::PackageNameZumbo).c_str());
    director.openGLView()->setDesignResolutionSize(1024, 768);

    auto scene = createScene(firstScene.empty() ? "ProgressScreen" : firstScene);
    if (!scene && !firstScene.empty()) eng::log("launch: no scene class '%s'", firstScene.c_str());
    // An unknown name falls back to the splash; if that fails too, no scene is run.
    if (!scene) scene = createScene("ProgressScreen");
    if (scene) director.runWithScene(std::move(scene));
    return true;
}

void AppShell::applicationDidEnterBackground() {
    eng::director().stopAnimation();
    eng::audio().pauseBackgroundMusic();
    eng::audio().pauseAllEffects();
}

void AppShell::applicationWillEnterForeground() {
    eng::director().startAnimation();
    eng::audio().resumeBackgroundMusic();
    eng::audio().resumeAllEffects();
}

// ---- host operations ---------------------------------------------------------------------------------

void AppShell::sendScreenName(const std::string& name) {
    // Stored and flushed before the call, so a host reading CLASSNAME in response finds the new
    // name.
    eng::store().setString(keys::CLASSNAME, name);
    eng::store().flush();
    callHost("storeScreenName", name);
}

void AppShell::sendLevelCompleteStatus(const std::string& status) { callHost("sendLevelCompleteStatus", status); }
void AppShell::ShowInterstitial() { callHost("showInterstitial"); }
void AppShell::ShowMore() { callHost("showMore"); }

float AppShell::bannerScale(float stored) {
    // A host that never wrote the key leaves 0, which would flatten the scene to nothing.
    return std::isfinite(stored) && stored > 0.0f && stored <= 1.0f ? stored : 1.0f;
}

void AppShell::GetBannerHeight(eng::Node* layer) {
    // A null layer also leaves viewScaleY as it was.
    if (!layer) return;
    viewScaleY = bannerScale(eng::store().getFloat(keys::scaleRate));
    bool top = eng::store().getBool(keys::banner_pos_top);
    // The anchor is the point scaling holds still. At 0.9, a layer 768 high gives up 76.8 units at
    // the end away from it.
    layer->setAnchorPoint(top ? eng::Vec2{0.5f, 0.0f} : eng::Vec2{0.5f, 1.0f});
    layer->setScaleY(viewScaleY);
}

void TextToSpeechController::text_To_Speech(const std::string& text, const std::string& /*language*/) {
    // The host picks the voice itself; the language is not forwarded.
    stopSpeech();
    // Stop must precede play, or it would apply to the text just sent.
    callHost("PlayTextToSpeech", text);
}

void TextToSpeechController::stopSpeech() { callHost("StopTextToSpeech"); }

} // namespace tunaloo
