#pragma once
// The registered scenes as a whole, to put back later: tests register stand-ins over some scenes (a
// bare floor for the dungeon, say), and the test runner puts back what every test started from.

#include <map>
#include <string>

#include "engine/scene/scene_registry.hpp"

namespace SceneRegistrySnapshot {
using Factories = std::map<std::string, SceneRegistry::Factory>;
// Every path registered now with its factory.
Factories take();
// Registers each of `factories` again under its path, over whatever stands there now; paths registered
// since are left as they are.
void restore(const Factories& factories);
} // namespace SceneRegistrySnapshot
