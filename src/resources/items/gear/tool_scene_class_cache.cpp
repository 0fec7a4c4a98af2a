/*
 * Finds out what a scene's root is by instantiating the scene once, asking the root through the
 * identity interfaces and keeping the answer per path. Later lookups of that path make no instance
 * until reset() empties the map.
 */
#include <map>
#include <memory>

#include "engine/scene/node.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/items/gear/tool_scene_identity.hpp"

namespace {
std::map<std::string, ToolSceneClassCache::Info, std::less<>>& cache() {
    static std::map<std::string, ToolSceneClassCache::Info, std::less<>> c;
    return c;
}
} // namespace

const ToolSceneClassCache::Info& ToolSceneClassCache::lookup(const std::string& path) {
    auto& c = cache();
    auto it = c.find(path);
    if (it != c.end()) return it->second;
    Info info;
    if (!path.empty() && SceneRegistry::has(path)) {
        std::unique_ptr<Node> root = SceneRegistry::instantiate(path);
        if (root) {
            info.exists = true;
            if (const auto* tool = dynamic_cast<const ToolSceneIdentity*>(root.get())) {
                info.tool_class_bits = tool->get_tool_class_bits();
                info.projectile_scene_path = tool->get_projectile_scene_path();
            }
            if (const auto* shot = dynamic_cast<const ProjectileSceneIdentity*>(root.get())) {
                info.is_gun_projectile = shot->is_gun_projectile();
            }
        }
    }
    // Misses are stored too: a path asked for before its scene is registered keeps `exists` false
    // until reset(). Later inserts leave the returned reference valid, but reset() ends it.
    return c.emplace(path, std::move(info)).first->second;
}

void ToolSceneClassCache::reset() { cache().clear(); }
