/*
 * Registers four decoration scenes at program start, all built by the same class and differing
 * only in their texture.
 */
#include "src/scenes/decorations/grassland/grassland_decoration.hpp"

#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"

namespace {
// The variable exists for its initializer, which runs the registrations during static
// initialization; nothing reads its value.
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
    // The factory captures the pointer, not the characters, so the text must outlive the
    // registration. String literals, as in the table above, meet this.
    SceneRegistry::register_scene(
        scene, [texture] { return std::unique_ptr<Node>(std::make_unique<GrasslandDecoration>(texture)); });
}

GrasslandDecoration::GrasslandDecoration(const char* texture) {
    set_name("Decoration");
    set_texture(TextureLoader::load(texture, ArtUse::WORLD));
    set_offset({0.0f, -5.0f}); // drawn where a child sprite 5 px up would be; y-sorted at the cell
}
