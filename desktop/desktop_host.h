#pragma once
// The host on the desktop, standing in for the Android activity. It records every call (the event
// log listens to the record) and, in the window, acts on some: "PlayTextToSpeech" shows its text as a
// caption and speaks it, "StopTextToSpeech" cuts both off, and the ad and more-apps calls show a
// brief notice. Headless, it only records.

#include <memory>
#include <string>

#include "desktop/speech.h"
#include "game/app/host_bridge.h"

namespace desktop {

class DesktopHost : public tunaloo::RecordingHost {
public:
    // `interactive`: a window is showing (captions, notices and speech); else record only.
    explicit DesktopHost(bool interactive, std::unique_ptr<Speech> speech = nullptr);

    bool callStatic(const std::string& classPath, const std::string& method, const std::string& signature,
                    const std::optional<std::string>& arg) override;

    // What the window shows over the game, at wall-clock time `nowMs` (milliseconds).
    // Empty when there is nothing to show.
    std::string caption(uint64_t nowMs);
    std::string notice(uint64_t nowMs);
    // Reaps the speech child; call once a frame.
    void poll();

    Speech* speech() { return m_speech.get(); }
    // Milliseconds a caption stays up at least, for its text (about the time it takes to say).
    static uint64_t captionMillis(const std::string& text);
    static constexpr uint64_t kNoticeMillis = 2500;

private:
    void showNotice(const std::string& text);

    bool m_interactive;
    std::unique_ptr<Speech> m_speech;
    std::string m_caption;
    uint64_t m_captionUntil = 0; // the caption stays at least until then, and while speech goes on
    std::string m_notice;
    uint64_t m_noticeUntil = 0;
};

// Milliseconds since an arbitrary start (a steady clock).
uint64_t wallMillis();

} // namespace desktop
