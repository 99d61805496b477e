/*
 * Sets up one run of the game, passes its events to the log and takes it all down again. The
 * constructor makes the game session, installs the host, picks the sound back end and then hooks
 * up the callbacks. Those callbacks look at m_log when an event arrives, so a log can be attached
 * or changed later, and events that come while there is none are dropped.
 */
#include "desktop/session.h"

#include <cstdlib>

#include "desktop/mixer_audio.h"
#include "engine/audio/audio_engine.h"
#include "engine/director/director.h"
#include "game/app/app_shell.h"

#ifndef TUNALOO_ASSET_DIR
#define TUNALOO_ASSET_DIR "assets"
#endif

namespace desktop {

std::filesystem::path defaultStoreFile() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    // A relative XDG_DATA_HOME is passed over, as is an empty one, and HOME is tried next.
    if (data && *data && std::filesystem::path(data).is_absolute()) {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return {};
    }
    return base / "tunaloo" / "store.txt";
}

std::filesystem::path defaultAssetDir() { return TUNALOO_ASSET_DIR; }

DesktopSession::DesktopSession(const SessionConfig& config) {
    tunaloo::SessionOptions o;
    o.assetDir = config.assetDir;
    o.storeFile = config.storeFile;
    o.strictAssets = false; // a missing asset is an event of the log, not a failure
    o.seed = config.seed;
    o.package = kDesktopPackage;
    m_game = std::make_unique<tunaloo::GameSession>(o);

    auto host = std::make_unique<DesktopHost>(config.window);
    // The raw pointer is taken before ownership moves to setHost, so it is good only while this
    // host stays installed.
    m_host = host.get();
    tunaloo::setHost(std::move(host));
    m_host->setListener([this](const tunaloo::HostCall& call) {
        // An absent argument becomes null. The pointer leads into `call`, so it must not be kept
        // after the callback.
        if (m_log) m_log->host(call.method, call.arg ? &*call.arg : nullptr);
    });

    if (config.window) {
        // If the mixer cannot be opened, the back end already in place stays.
        if (auto mixer = MixerAudio::open()) eng::audio().setBackend(std::move(mixer));
    }
    // Asked for after the back end is settled, and skipped when there is no recorder.
    if (eng::RecordingAudio* rec = eng::audio().recorder())
        rec->setListener([this](const eng::AudioCall& call) {
            if (m_log) m_log->audio(call);
        });

    tunaloo::GameSession& g = *m_game;
    g.onScene = [this](const eng::SceneChange& s) {
        if (m_log) m_log->scene(s.name, s.fade);
    };
    g.onUrl = [this](const std::string& url) {
        if (m_log) m_log->url(url);
    };
    g.onEnd = [this] {
        if (m_log) m_log->end();
    };
    g.onParticles = [this](const eng::ParticleBurst& p) {
        if (m_log) m_log->particles(p.file, p.world);
    };
    g.onMissing = [this](const std::string& file) {
        if (m_log) m_log->missing(file);
    };
    g.onStore = [this](const eng::KeyValueStore::WriteEvent& w) {
        if (m_log) m_log->store(w);
    };
}

DesktopSession::~DesktopSession() {
    // Detached first, so events raised during the steps below are not logged.
    m_log = nullptr;
    m_game.reset(); // ends the app: the audio engine shuts down
    // The listener holds `this`; left in place, it would call into a destroyed session.
    if (eng::RecordingAudio* rec = eng::audio().recorder()) rec->setListener({});
    eng::audio().setBackend(nullptr); // the mixer goes; a recorder is back for whoever comes next
    tunaloo::setHost(nullptr);        // our host goes with its speech child
}

void DesktopSession::launch(const std::string& firstScene) { m_game->launch(firstScene); }

void DesktopSession::enterBackground() {
    if (m_background) return;
    // The flag changes even when there is no current AppShell to tell, and it is set before the
    // hook runs.
    m_background = true;
    if (tunaloo::AppShell* app = tunaloo::AppShell::current()) app->applicationDidEnterBackground();
}

void DesktopSession::enterForeground() {
    if (!m_background) return;
    m_background = false;
    if (tunaloo::AppShell* app = tunaloo::AppShell::current()) app->applicationWillEnterForeground();
}

void DesktopSession::forgetRecords() {
    // Records are kept in two places, the game session and the recording host; the second is
    // cleared only if there is one.
    m_game->clearRecords();
    if (tunaloo::RecordingHost* r = tunaloo::recordingHost()) r->clear();
}

} // namespace desktop
