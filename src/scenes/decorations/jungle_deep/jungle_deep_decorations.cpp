// The deep jungle's plain decorations: ferns, glowing fungus, vines and mossy stones, sprites on the ground
// like the island's (GrasslandDecoration); the deep jungle's collection names them with the mushrooms.
#include "engine/scene/scene_registry.hpp"
#include "src/scenes/decorations/grassland/grassland_decoration.hpp"

namespace {
const bool registered = [] {
    struct Kind {
        const char* scene;
        const char* texture;
    };
    for (const Kind k :
         {Kind{"res://scenes/decorations/jungle_deep/fern", "res://assets/Props/decorations/jungle_deep/fern"},
          Kind{"res://scenes/decorations/jungle_deep/glow_fungus",
               "res://assets/Props/decorations/jungle_deep/glow_fungus"},
          Kind{"res://scenes/decorations/jungle_deep/vines", "res://assets/Props/decorations/jungle_deep/vines"},
          Kind{"res://scenes/decorations/jungle_deep/mossy_stone",
               "res://assets/Props/decorations/jungle_deep/mossy_stone"}}) {
        GrasslandDecoration::register_kind(k.scene, k.texture);
    }
    return true;
}();
} // namespace
