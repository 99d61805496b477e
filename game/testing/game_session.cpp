/*
 * Runs the game without a window and lets tests steer and inspect it. Construction brings up the
 * headless engine, clears the game-wide state and installs a recording host; after that a caller
 * launches the app shell or opens a scene by class name. Lookups walk the running scene afresh on
 * each call, so a returned node pointer holds only while its node lives.
 */
#include "game/testing/game_session.h"

#include "engine/core/store.h"
#include "engine/nodes/progress_bar.h"
#include "engine/nodes/sprite.h"
#include "game/app/app_shell.h"
#include "game/app/game_state.h"
#include "game/frame/scene_registry.h"

#ifndef TUNALOO_ASSET_DIR
#define TUNALOO_ASSET_DIR "assets"
#endif

namespace tunaloo {

namespace {
eng::HeadlessOptions engineOptions(const SessionOptions& o) {
    eng::HeadlessOptions e;
    e.assetDir = o.assetDir.empty() ? std::filesystem::path(TUNALOO_ASSET_DIR) : o.assetDir;
    e.storeFile = o.storeFile;
    e.strictAssets = o.strictAssets;
    e.seed = o.seed;
    return e;
}

// Returns a pointer to the node's own string, not a copy. A null node fails both casts and gives
// null as well.
const std::string* imageOf(const eng::Node* n) {
    if (auto* s = dynamic_cast<const eng::Sprite*>(n)) return &s->image();
    if (auto* p = dynamic_cast<const eng::ProgressBar*>(n)) return &p->image();
    return nullptr;
}
} // namespace

GameSession::GameSession(const SessionOptions& o) : eng::Headless(engineOptions(o)) {
    resetGameState();
    setHost(std::make_unique<RecordingHost>());
    if (!o.package.empty()) eng::store().hostSet(keys::PackageNameZumbo, o.package);
}

GameSession::~GameSession() {
    // Both steps run before the eng::Headless destructor, because a derived destructor's body
    // comes first.
    eng::director().reset();
    AppShell::destroy();
}

void GameSession::launch(const std::string& firstScene) {
    AppShell::create().applicationDidFinishLaunching(firstScene);
}

bool GameSession::open(const std::string& className) {
    auto scene = createScene(className);
    if (!scene) return false;
    if (!eng::director().runningScene()) {
        eng::director().runWithScene(std::move(scene));
    } else {
        eng::director().replaceScene(std::move(scene));
        // Makes the swap now instead of on a later frame, so the caller can search the new scene
        // straight away.
        eng::director().applyPendingScene();
    }
    return true;
}

const std::vector<HostCall>& GameSession::hostCalls() const {
    static const std::vector<HostCall> none;
    RecordingHost* r = recordingHost();
    return r ? r->calls() : none;
}

std::vector<std::string> GameSession::hostMethods() const {
    std::vector<std::string> out;
    for (auto& c : hostCalls()) out.push_back(c.method);
    return out;
}

std::vector<std::string> GameSession::hostArgs(const std::string& method) const {
    std::vector<std::string> out;
    // A call without an argument adds an empty string, which keeps one entry per call.
    for (auto& c : hostCalls())
        if (c.method == method) out.push_back(c.arg.value_or(""));
    return out;
}

std::vector<eng::Node*> GameSession::nodes() const {
    std::vector<eng::Node*> out;
    if (eng::Scene* s = scene()) s->visit([&](eng::Node& n) { out.push_back(&n); });
    return out;
}

eng::Node* GameSession::find(const std::string& image) const {
    // When several nodes share the image, the one drawn first wins, so a later node may cover the
    // point that tapOn hits.
    for (eng::Node* n : nodes())
        if (auto* img = imageOf(n); img && *img == image) return n;
    return nullptr;
}

std::vector<eng::Node*> GameSession::findAll(const std::string& image) const {
    std::vector<eng::Node*> out;
    for (eng::Node* n : nodes())
        if (auto* img = imageOf(n); img && *img == image) out.push_back(n);
    return out;
}

eng::Node* GameSession::findByTag(int tag) const {
    for (eng::Node* n : nodes())
        if (n->tag() == tag) return n;
    return nullptr;
}

eng::Vec2 GameSession::centre(const eng::Node* n) {
    eng::Rect r = n->worldBoundingBox();
    return {r.midX(), r.midY()};
}

bool GameSession::tapOn(const std::string& image) {
    eng::Node* n = find(image);
    if (!n) return false;
    tap(centre(n));
    return true;
}

} // namespace tunaloo
