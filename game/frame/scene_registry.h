#pragma once
// Every scene class registers its class name and factory here; menus, popups, the HUD and the
// script runner all open scenes by name through it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/nodes/node.h"

namespace tunaloo {

using SceneFactory = std::function<std::unique_ptr<eng::Scene>()>;

void registerScene(const std::string& className, SceneFactory factory);
// A new scene of that class, or nothing for an unknown name.
std::unique_ptr<eng::Scene> createScene(const std::string& className);
bool isSceneRegistered(const std::string& className);
std::vector<std::string> registeredScenes(); // sorted

// Registers a scene class at start-up: put `TUNALOO_REGISTER_SCENE(ClassName)` in its source file.
#define TUNALOO_REGISTER_SCENE(Class)                                                                  \
    namespace {                                                                                        \
    const bool registered_##Class = (::tunaloo::registerScene(#Class, [] { return Class::createScene(); }), true); \
    }

} // namespace tunaloo
