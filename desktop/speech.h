#pragma once
// Speaks text aloud with espeak-ng when it is installed, as a child process started without a shell
// (the text is one argument after "--", so nothing in it can act as an option or a command). Never
// blocks the frame loop: the child runs on its own, stop() kills it, and finished or killed children
// are reaped by poll().

#include <string>
#include <sys/types.h>
#include <vector>

namespace desktop {

class Speech {
public:
    explicit Speech(std::string program = "espeak-ng") : m_program(std::move(program)) {}
    ~Speech();
    Speech(const Speech&) = delete;
    Speech& operator=(const Speech&) = delete;

    // Stops what is being said and starts saying `text`. False when the program cannot be started
    // (then later calls do not try again).
    bool say(const std::string& text);
    void stop();
    // Reaps children that have ended; call once a frame.
    void poll();
    bool speaking();
    bool available() const { return !m_unavailable; }
    pid_t child() const { return m_child; }

private:
    std::string m_program;
    pid_t m_child = -1;
    std::vector<pid_t> m_reaping; // killed, not yet reaped
    bool m_unavailable = false;
};

} // namespace desktop
