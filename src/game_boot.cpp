#include "src/game_boot.hpp"

#include "engine/core/log.hpp"
#include "engine/main/launch_options.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"

std::string game_boot(SceneTree& tree, const LaunchOptions& options) {
    const std::string first = options.scene.empty() ? std::string(GAME_FIRST_SCENE) : options.scene;
    std::string error;
    std::unique_ptr<Node> scene = SceneRegistry::instantiate(first, &error);
    if (!scene) return error;
    Node* added = tree.get_root()->add_child(std::move(scene));
    tree.set_current_scene(added);
    return "";
}

void game_shutdown(SceneTree& tree) { (void)tree; }
