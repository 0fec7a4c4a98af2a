#include "src/scenes/decorations/grassland/grassland_decoration.hpp"

#include <deque>

#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/game_groups.hpp"

namespace {
const bool registered = [] {
    struct Kind {
        const char* scene;
        const char* texture;
    };
    for (const Kind k :
         {Kind{"res://scenes/decorations/grassland/grass_tuft", "res://assets/Props/decorations/grass_tuft"},
          Kind{"res://scenes/decorations/grassland/flowers", "res://assets/Props/decorations/flowers"},
          Kind{"res://scenes/decorations/grassland/pebbles", "res://assets/Props/decorations/pebbles"},
          Kind{"res://scenes/decorations/grassland/bush", "res://assets/Props/decorations/bush"}}) {
        GrasslandDecoration::register_kind(k.scene, k.texture);
    }
    return true;
}();
} // namespace

void GrasslandDecoration::register_kind(const char* scene, const char* texture) {
    // The scene paths the decorations name, at addresses that stay for the whole run.
    static std::deque<std::string> scenes;
    const std::string* own = &scenes.emplace_back(scene);
    SceneRegistry::register_scene(
        scene, [texture, own] { return std::unique_ptr<Node>(std::make_unique<GrasslandDecoration>(texture, own)); });
}

GrasslandDecoration::GrasslandDecoration(const char* texture, const std::string* scene) : _scene(scene) {
    set_name("Decoration");
    set_texture(TextureLoader::load(texture, ArtUse::WORLD));
    set_offset({0.0f, -5.0f}); // drawn where a child sprite 5 px up would be; y-sorted at the cell
}

void GrasslandDecoration::release_to_pool() { remove_from_group(GameGroups::island_generated_prop_group()); }
