#pragma once
// One run of the game on the desktop: the headless game session (fresh game state, no strict asset
// checks), the desktop host, the sound back end (the mixer in a window, the recorder headless) and,
// when one is attached, the event log hearing everything the game does. The script runner and the
// window both drive the game through this one class.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "desktop/desktop_host.h"
#include "desktop/event_log.h"
#include "game/testing/game_session.h"

namespace desktop {

struct SessionConfig {
    std::filesystem::path assetDir = {};  // empty: the build's generated pack
    std::filesystem::path storeFile = {}; // empty: a store bound to no file
    uint64_t seed = 1;
    bool window = false;                  // real sound, speech and captions
};

// The host package the desktop host stores under "PackageNameZumbo" before launch.
inline constexpr const char* kDesktopPackage = "org/tunaloo/desktop";

class DesktopSession {
public:
    explicit DesktopSession(const SessionConfig& config);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Routes every event to `log` from now on (null: to nothing).
    void attach(EventLog* log) { m_log = log; }
    EventLog* log() const { return m_log; }

    // The launch sequence: the splash, or `firstScene` after the same set-up.
    void launch(const std::string& firstScene = {});
    // The app's lifecycle hooks; repeated calls in the same state do nothing.
    void enterBackground();
    void enterForeground();
    bool inBackground() const { return m_background; }

    tunaloo::GameSession& game() { return *m_game; }
    DesktopHost& host() { return *m_host; }
    // Forgets the records kept so far (the log has seen them): a long window session keeps no history.
    void forgetRecords();

private:
    std::unique_ptr<tunaloo::GameSession> m_game;
    DesktopHost* m_host = nullptr; // installed as the game's host, owned there
    EventLog* m_log = nullptr;
    bool m_background = false;
};

// The store file a window session uses unless told otherwise: the user's data folder
// ($XDG_DATA_HOME or ~/.local/share)/tunaloo/store.txt. Empty when neither is set.
std::filesystem::path defaultStoreFile();
// The asset folder used unless told otherwise: the build's generated pack.
std::filesystem::path defaultAssetDir();

} // namespace desktop
