// Gear marks: an unchanged re-sync of a marked icon (no copy made), and the marks of a marked player
// with poise (helmet, armour, tool and body sprites) plus 40 marked pickup sprites applied in one frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/render/texture.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/scripts/enhance_glow_util.hpp"
#include "src/scripts/equip_star_outline_util.hpp"
#include "src/scripts/poise_glow_util.hpp"

namespace {

Ref<Texture2D> icon() { return TextureLoader::load("res://assets/Characters/npc/blacksmith", {32, 32}); }

void BM_MarksUnchangedResync(benchmark::State& state) {
    Sprite2D sprite;
    sprite.set_texture(icon());
    EquipStarOutlineUtil::sync_canvas_item_outline(&sprite, 2);
    EnhanceGlowUtil::apply_glow_to_canvas_item(&sprite, 10);
    const size_t children = sprite.get_children().size();
    for (auto _ : state) {
        EquipStarOutlineUtil::sync_canvas_item_outline(&sprite, 2);
        EnhanceGlowUtil::apply_glow_to_canvas_item(&sprite, 10);
    }
    if (sprite.get_children().size() != children) state.SkipWithError("a re-sync made a copy");
}

void BM_MarksPoisedPlayerAndFortyPickups(benchmark::State& state) {
    Node2D player;
    Node2D* visuals = player.make_child<Node2D>();
    visuals->set_name("Visuals");
    for (int i = 0; i < 6; ++i) visuals->make_child<Sprite2D>()->set_texture(icon());
    Node2D* hand = visuals->make_child<Node2D>();
    hand->set_name("HandPivot");
    hand->make_child<Sprite2D>()->set_texture(icon());
    std::vector<std::unique_ptr<Sprite2D>> pickups;
    for (int i = 0; i < 40; ++i) {
        pickups.push_back(std::make_unique<Sprite2D>());
        pickups.back()->set_texture(icon());
    }
    const std::vector<Node*> excluded{hand};
    for (auto _ : state) {
        EquipStarOutlineUtil::sync_node_outline(visuals, 3);
        EnhanceGlowUtil::apply_glow(visuals, 13);
        PoiseGlowUtil::apply_poise(visuals, excluded);
        for (size_t i = 0; i < pickups.size(); ++i) {
            EquipStarOutlineUtil::sync_canvas_item_outline(pickups[i].get(), int64_t(1 + i % 3), 1.0f);
            EnhanceGlowUtil::apply_glow_to_canvas_item(pickups[i].get(), int64_t(i % 16));
        }
    }
}

} // namespace

BENCHMARK(BM_MarksUnchangedResync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarksPoisedPlayerAndFortyPickups)->Unit(benchmark::kMicrosecond);
