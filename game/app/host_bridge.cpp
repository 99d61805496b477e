#include "game/app/host_bridge.h"

#include <utility>

namespace tunaloo {

bool RecordingHost::callStatic(const std::string& classPath, const std::string& method,
                               const std::string& signature, const std::optional<std::string>& arg) {
    m_calls.push_back(HostCall{classPath, method, signature, arg});
    // The listener gets a copy of its own: it may clear the record or replace itself while it runs.
    if (m_listener) {
        Listener listener = m_listener;
        HostCall call = m_calls.back();
        listener(call);
    }
    return true;
}

namespace {

std::unique_ptr<HostBridge>& installedHost() {
    static std::unique_ptr<HostBridge> bridge = std::make_unique<RecordingHost>();
    return bridge;
}

} // namespace

HostBridge& host() {
    return *installedHost();
}

void setHost(std::unique_ptr<HostBridge> bridge) {
    // There is always a host to call: clearing it puts a fresh recorder back.
    installedHost() = bridge ? std::move(bridge) : std::make_unique<RecordingHost>();
}

RecordingHost* recordingHost() {
    return dynamic_cast<RecordingHost*>(installedHost().get());
}

} // namespace tunaloo
