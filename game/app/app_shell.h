#pragma once
// The one application object: the launch sequence, the background and foreground hooks, and the
// game's operations on the host activity (screen names, status words, ads, speech, banner fit).

#include <memory>
#include <string>

#include "engine/director/glview.h"

namespace eng {
class Node;
}

namespace tunaloo {

class AppShell {
public:
    AppShell() = default;
    ~AppShell(); // shuts the audio engine down
    AppShell(const AppShell&) = delete;
    AppShell& operator=(const AppShell&) = delete;

    // The static owner: makes a new application (destroying one held before) and makes it current.
    static AppShell& create();
    static AppShell* current();
    static void destroy();

    // Framework hooks.
    static eng::GLContextAttrs initGLContextAttrs();
    // The launch sequence; `firstScene` overrides the splash (desktop `--scene`). Always true.
    bool applicationDidFinishLaunching(const std::string& firstScene = {});
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    // Host operations.
    static void sendScreenName(const std::string& name);
    static void sendLevelCompleteStatus(const std::string& status);
    static void ShowInterstitial();
    static void ShowMore();
    // Fits a layer to the host's banner: squeezes it vertically towards the banner's edge.
    static void GetBannerHeight(eng::Node* layer);
    // The squeeze a stored "scaleRate" stands for: a value that is not a finite number in (0, 1] is 1.
    static float bannerScale(float stored);
};

// The host's speech engine.
class TextToSpeechController {
public:
    static void text_To_Speech(const std::string& text, const std::string& language);
    static void stopSpeech();
};

// The launch's price table, item number -> price.
void fillPriceTable();

} // namespace tunaloo
