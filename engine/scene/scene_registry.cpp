#include "engine/scene/scene_registry.hpp"

#include <map>

#include "engine/core/log.hpp"
#include "engine/scene/node.hpp"

namespace {
std::map<std::string, SceneRegistry::Factory>& factories() {
    static std::map<std::string, SceneRegistry::Factory> f;
    return f;
}
} // namespace

void SceneRegistry::register_scene(const std::string& path, Factory factory) { factories()[path] = std::move(factory); }

bool SceneRegistry::has(const std::string& path) { return factories().count(path) != 0; }

std::unique_ptr<Node> SceneRegistry::instantiate(const std::string& path, std::string* error) {
    auto it = factories().find(path);
    if (it == factories().end()) {
        std::string why = "SceneRegistry: no scene registered at " + path;
        if (error) *error = why;
        push_warning(why);
        return nullptr;
    }
    std::unique_ptr<Node> node = it->second();
    if (node) node->set_scene_file_path(path);
    return node;
}

std::vector<std::string> SceneRegistry::registered_paths() {
    std::vector<std::string> out;
    for (const auto& [path, f] : factories()) out.push_back(path);
    return out;
}
