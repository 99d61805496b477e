#pragma once
// A headless game session: the engine headless (temporary store, the asset pack), a fresh game-wide
// state and a recording host. Tests and the script runner drive the game through it and read what
// happened. Nodes can be found by their image, so a test taps what a child would see.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/headless/headless.h"
#include "engine/nodes/node.h"
#include "game/app/host_bridge.h"

namespace tunaloo {

struct SessionOptions {
    std::filesystem::path assetDir = {};  // empty: the build's generated pack
    std::filesystem::path storeFile = {}; // empty: a store bound to no file
    bool strictAssets = true;
    uint64_t seed = 1;
    std::string package = "org/tunaloo/host"; // stored as "PackageNameZumbo" before launch
};

class GameSession : public eng::Headless {
public:
    explicit GameSession(const SessionOptions& options = {});
    ~GameSession();

    // The launch sequence (the splash, or `firstScene` instead).
    void launch(const std::string& firstScene = {});
    // Replaces the running scene at once with a new one of that class; false for an unknown class.
    bool open(const std::string& className);

    // --- host calls ---------------------------------------------------------------------------------
    const std::vector<HostCall>& hostCalls() const;
    std::vector<std::string> hostMethods() const;               // method names in order
    std::vector<std::string> hostArgs(const std::string& method) const; // arguments of one method

    // --- finding nodes ----------------------------------------------------------------------------------
    // Every node of the running scene, in drawing order.
    std::vector<eng::Node*> nodes() const;
    // The first node (drawing order) showing that image (sprites and progress bars), or null.
    eng::Node* find(const std::string& image) const;
    std::vector<eng::Node*> findAll(const std::string& image) const;
    eng::Node* findByTag(int tag) const;
    // The centre of a node's box in world space.
    static eng::Vec2 centre(const eng::Node* n);
    // Taps the centre of the node showing that image; false when there is none.
    bool tapOn(const std::string& image);
};

} // namespace tunaloo
