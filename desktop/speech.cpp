#include "desktop/speech.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "engine/core/log.h"

extern char** environ;

namespace desktop {

Speech::~Speech() {
    stop();
    // Killed children die at once; reap them so none is left behind as a zombie.
    for (pid_t pid : m_reaping) waitpid(pid, nullptr, 0);
}

bool Speech::say(const std::string& text) {
    stop();
    if (m_unavailable) return false;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The child must not write into our standard output (the event log) or read our input.
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    std::string voice = "en-us";
    std::string dashes = "--";
    std::string words = text;
    std::string voiceFlag = "-v";
    std::vector<char*> argv = {m_program.data(), voiceFlag.data(), voice.data(), dashes.data(), words.data(), nullptr};
    pid_t pid = -1;
    int err = posix_spawnp(&pid, m_program.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (err != 0) {
        // Not installed (or not runnable): say so once and stay with captions.
        if (err == ENOENT || err == EACCES || err == ENOEXEC) {
            eng::log("speech: cannot start %s (%s); captions only", m_program.c_str(), std::strerror(err));
            m_unavailable = true;
        }
        return false;
    }
    m_child = pid;
    return true;
}

void Speech::stop() {
    if (m_child <= 0) return;
    kill(m_child, SIGKILL);
    m_reaping.push_back(m_child);
    m_child = -1;
    poll();
}

void Speech::poll() {
    for (size_t i = 0; i < m_reaping.size();) {
        pid_t r = waitpid(m_reaping[i], nullptr, WNOHANG);
        if (r == m_reaping[i] || (r < 0 && errno == ECHILD)) {
            m_reaping[i] = m_reaping.back();
            m_reaping.pop_back();
        } else {
            ++i;
        }
    }
    if (m_child > 0) {
        pid_t r = waitpid(m_child, nullptr, WNOHANG);
        if (r == m_child || (r < 0 && errno == ECHILD)) m_child = -1;
    }
}

bool Speech::speaking() {
    poll();
    return m_child > 0;
}

} // namespace desktop
