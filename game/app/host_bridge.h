#pragma once
// The host activity is a Java class with static methods. The game reaches it only through this
// interface: a static void method looked up by class path, name and JNI signature, called with
// no argument or with one text. A host that has no such class or method makes the call a no-op.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tunaloo {

class HostBridge {
public:
    virtual ~HostBridge() = default;
    // Calls `classPath.method` with the given JNI signature: "()V" takes no argument,
    // "(Ljava/lang/String;)V" takes `arg`. Returns false when the lookup failed (the call was skipped).
    virtual bool callStatic(const std::string& classPath, const std::string& method, const std::string& signature,
                            const std::optional<std::string>& arg) = 0;
};

// One host call as seen by a recording host.
struct HostCall {
    std::string classPath;
    std::string method;
    std::string signature;
    std::optional<std::string> arg;
};

// Records every call (headless runs and tests) and accepts every one: it has no class table, so
// every call counts as found and returns true. The listener sees each call as it is recorded.
class RecordingHost : public HostBridge {
public:
    using Listener = std::function<void(const HostCall&)>;
    bool callStatic(const std::string& classPath, const std::string& method, const std::string& signature,
                    const std::optional<std::string>& arg) override;
    const std::vector<HostCall>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }
    void setListener(Listener l) { m_listener = std::move(l); }

private:
    std::vector<HostCall> m_calls;
    Listener m_listener;
};

// The installed host (a RecordingHost until something else is installed).
HostBridge& host();
void setHost(std::unique_ptr<HostBridge> bridge); // null installs a fresh RecordingHost
RecordingHost* recordingHost(); // the installed host when it records, else null

} // namespace tunaloo
