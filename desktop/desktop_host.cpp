/*
 * Records each host call and, when interactive, turns some of them into on-screen text and speech.
 * callStatic() sets the text with a deadline on the wallMillis() clock, and caption() and notice()
 * compare that deadline with the time passed in, so callers must use the same clock.
 */
#include "desktop/desktop_host.h"

#include <chrono>

#include "engine/core/log.h"

namespace desktop {

uint64_t wallMillis() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

DesktopHost::DesktopHost(bool interactive, std::unique_ptr<Speech> speech)
    : m_interactive(interactive), m_speech(std::move(speech)) {
    if (m_interactive && !m_speech) m_speech = std::make_unique<Speech>();
}

// size() counts bytes: ten give 2600 ms, an empty text 2000.
uint64_t DesktopHost::captionMillis(const std::string& text) {
    // Roughly the pace of speech: 2 s plus 60 ms a character.
    return 2000 + 60 * static_cast<uint64_t>(text.size());
}

bool DesktopHost::callStatic(const std::string& classPath, const std::string& method, const std::string& signature,
                             const std::optional<std::string>& arg) {
    // Recording comes before the headless return, so both modes keep the record.
    RecordingHost::callStatic(classPath, method, signature, arg);
    if (!m_interactive) return true;
    uint64_t now = wallMillis();
    if (method == "PlayTextToSpeech") {
        // A missing argument counts as empty text: it blanks the caption and is not spoken.
        m_caption = arg.value_or("");
        m_captionUntil = now + captionMillis(m_caption);
        if (m_speech && !m_caption.empty()) m_speech->say(m_caption);
    } else if (method == "StopTextToSpeech") {
        m_caption.clear();
        m_captionUntil = 0;
        if (m_speech) m_speech->stop();
    } else if (method == "showInterstitial") {
        showNotice("host: showInterstitial (a full-screen ad would show here)");
    } else if (method == "showMore") {
        showNotice("host: showMore (the publisher's other apps would show here)");
    }
    return true;
}

void DesktopHost::showNotice(const std::string& text) {
    eng::log("%s", text.c_str());
    m_notice = text;
    m_noticeUntil = wallMillis() + kNoticeMillis;
}

void DesktopHost::poll() {
    if (m_speech) m_speech->poll();
}

std::string DesktopHost::caption(uint64_t nowMs) {
    if (m_caption.empty()) return {};
    bool talking = m_speech && m_speech->speaking();
    // Both conditions must hold: past its deadline, a caption still stays until speech ends. Once
    // cleared, it stays empty until the next PlayTextToSpeech.
    if (nowMs >= m_captionUntil && !talking) m_caption.clear();
    return m_caption;
}

std::string DesktopHost::notice(uint64_t nowMs) {
    if (nowMs >= m_noticeUntil) m_notice.clear();
    return m_notice;
}

} // namespace desktop
