// Fishing: a rod frame with the line out and a fish biting (the tug, the sagging line, the hook), a hook
// window step with its overlap and soul-hook scans among 300 monsters' hurt areas, the water test with
// grouped layers and by a walk of a 3,000-node tree, and the grappling hook's 25-ring landing search when
// every ring is blocked. Targets (Release): 15 us, 30 us, 5 us, 0.3 ms, 0.5 ms (under 1 % of the 8 ms
// boss-night frame).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/fishing/fishing_util.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/levels/fishing_pond/fishing_pond.hpp"
#include "src/scenes/tools/fishing_rod_scene/fishing_rod.hpp"

namespace {

struct RodWorld {
    SceneTree tree;
    RandomNumberGenerator rng{5};
    Node2D* level = nullptr;
    CharacterBody2D* holder = nullptr;
    FishingRod* rod = nullptr;

    explicit RodWorld(const char* affix = "") {
        Time::use_virtual_clock(true);
        ItemTemplates::ensure_kinds_registered();
        level = tree.get_root()->make_child<Node2D>();
        tree.set_current_scene(level);
        FishingPond::add_layer(level, Rect2i({4, -4}, {16, 8}), false);
        holder = level->make_child<CharacterBody2D>();
        holder->set_collision_mask(PhysicsLayers::WALLS);
        holder->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(5.0f));
        auto item = std::make_shared<ItemDataFishingRod>();
        item->rarity = 4;
        item->star_level = 3;
        item->affix_id = affix;
        rod = holder->make_child<FishingRod>();
        rod->set_rng(&rng);
        rod->setup(holder, item);
        tree.step(1);
    }
    ~RodWorld() { Time::use_virtual_clock(false); }
    void swing() {
        rod->get_animation_player()->play(ToolScene::ANIM_ATTACK);
        for (int i = 0; i < 60 && rod->get_animation_player()->is_playing(); ++i) tree.step(1);
        tree.step(1);
    }
};

void BM_RodFrameWhileAFishBites(benchmark::State& state) {
    RodWorld w;
    w.rod->set_swordfish_override(-1);
    w.swing();
    for (int i = 0; i < 600 && !w.rod->is_fish_biting(); ++i) w.tree.step(1);
    if (!w.rod->is_fish_biting()) state.SkipWithError("no bite");
    for (auto _ : state) {
        w.rod->_process(1.0 / 60.0);
        benchmark::DoNotOptimize(w.rod->get_line_anchor());
    }
}
BENCHMARK(BM_RodFrameWhileAFishBites);

void BM_HookWindowStepAmong300Monsters(benchmark::State& state) {
    RodWorld w("soul_hook");
    // 300 hurt areas round the hook's path, most of them out of reach.
    for (int i = 0; i < 300; ++i) {
        auto* owner = w.level->make_child<Node2D>();
        owner->set_position({float(20 + (i % 30) * 12), float(-60 + (i / 30) * 12)});
        auto* hurt = owner->make_child<HurtArea2D>();
        hurt->set_collision_layer(PhysicsLayers::ENEMY_HURT);
        hurt->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(6.0f));
    }
    w.tree.step(2);
    AnimationPlayer* anim = w.rod->get_animation_player();
    anim->play(ToolScene::ANIM_ATTACK);
    anim->seek(0.32, true);
    anim->stop(true); // held in the window: the step below sees it open every time
    anim->play(ToolScene::ANIM_ATTACK);
    anim->seek(0.32, true);
    w.tree.step(1);
    for (auto _ : state) {
        anim->seek(0.32, true);
        w.rod->_physics_process(1.0 / 60.0);
        w.tree.flush_end_of_frame();
    }
}
BENCHMARK(BM_HookWindowStepAmong300Monsters);

void BM_IsWaterAtGroupedLayers(benchmark::State& state) {
    RodWorld w;
    float x = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FishingUtil::is_water_at({x, 0.0f}, w.level));
        x = x > 400.0f ? 0.0f : x + 3.0f;
    }
}
BENCHMARK(BM_IsWaterAtGroupedLayers);

void BM_IsWaterAtTreeWalkOver3000Nodes(benchmark::State& state) {
    SceneTree tree;
    Node2D* level = tree.get_root()->make_child<Node2D>();
    tree.set_current_scene(level);
    for (int i = 0; i < 100; ++i) {
        Node2D* branch = level->make_child<Node2D>();
        for (int j = 0; j < 29; ++j) branch->make_child<Node2D>();
    }
    auto* water = level->make_child<TileMapLayer>();
    water->set_name("Water"); // found by its name: no layer carries the group
    water->set_cell({0, 0}, 0, {0, 0});
    for (auto _ : state) benchmark::DoNotOptimize(FishingUtil::is_water_at({300.0f, 300.0f}, level));
}
BENCHMARK(BM_IsWaterAtTreeWalkOver3000Nodes)->Unit(benchmark::kMicrosecond);

void BM_LandingSearchOf25BlockedRings(benchmark::State& state) {
    RodWorld w("grappling_hook");
    auto* block = w.level->make_child<StaticBody2D>();
    block->set_collision_layer(PhysicsLayers::WALLS);
    block->set_position({600.0f, 0.0f});
    block->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2(500.0f, 500.0f)));
    w.tree.step(2);
    for (auto _ : state) benchmark::DoNotOptimize(w.rod->find_nearest_safe_position({600.0f, 0.0f}, Rect2()));
}
BENCHMARK(BM_LandingSearchOf25BlockedRings)->Unit(benchmark::kMicrosecond);

} // namespace
