#include "src/scenes/decorations/grassland/grassland_decoration.hpp"

#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"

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
        const char* texture = k.texture;
        SceneRegistry::register_scene(
            k.scene, [texture] { return std::unique_ptr<Node>(std::make_unique<GrasslandDecoration>(texture)); });
    }
    return true;
}();
} // namespace

GrasslandDecoration::GrasslandDecoration(const char* texture) {
    set_name("Decoration");
    auto* sprite = make_child<Sprite2D>();
    sprite->set_name("Sprite");
    sprite->set_texture(TextureLoader::load(texture));
    sprite->set_position({0.0f, -5.0f});
}
