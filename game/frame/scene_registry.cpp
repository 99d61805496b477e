/*
 * Maps class names to scene factories, filled by static initialisers at start-up and read whenever
 * a scene is opened by name.
 */
#include "game/frame/scene_registry.h"

#include <map>

namespace tunaloo {

namespace {
std::map<std::string, SceneFactory>& table() {
    // Constructed on first use, so registrations from other files' static initialisers find it
    // ready in any order.
    static std::map<std::string, SceneFactory> t;
    return t;
}
} // namespace

// Registering a name again replaces its factory.
void registerScene(const std::string& className, SceneFactory factory) { table()[className] = std::move(factory); }

std::unique_ptr<eng::Scene> createScene(const std::string& className) {
    auto it = table().find(className);
    if (it == table().end()) return nullptr;
    auto scene = it->second();
    if (scene) scene->setClassName(className);
    return scene;
}

bool isSceneRegistered(const std::string& className) { return table().count(className) != 0; }

std::vector<std::string> registeredScenes() {
    std::vector<std::string> names;
    for (auto& [name, f] : table()) names.push_back(name);
    return names;
}

} // namespace tunaloo
