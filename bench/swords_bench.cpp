// The special swords' hot paths on a boss night: 2,000 walls and props and 300 enemies. Six attacking
// blades' physics step, one vortex pulling 20 enemies, one purple zap with its bolt, one thorns burst and
// a frame of 100 lava burns. Together they must stay near 2 % of the 8 ms frame (under 20, 80, 20, 10 and
// 30 us). The enemies are range dummies; the zap, the burst and the burns are measured on quiet ones that
// take damage without a reaction of their own, since a full enemy's damage number, flash and stagger are
// the enemy's cost, not the effect's (the _Dummies variants show both together).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/dev/weapon_range_targets.hpp"
#include "src/scenes/effects/burn/lava_sword_weapon_burn.hpp"
#include "src/scenes/effects/flying_sword/six_sword_blade.hpp"
#include "src/scenes/effects/lightning/chain_lightning_effect.hpp"
#include "src/scenes/effects/lightning/purple_lightning_field.hpp"
#include "src/scenes/effects/thorns/thorns_effect_vfx.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/sword_scene/sword_projectile/shadow_knife_projectile.hpp"

// Outside the anonymous namespace: a type there has a local type name, and every dynamic_cast that tests
// it would compare names by text, which is no cost of the game's own classes.
namespace swords_bench {

// A full enemy (a range dummy's nodes) that takes damage without a reaction of its own: no number, no
// flash, no stagger.
class QuietDummy : public WeaponRangeDummy {
public:
    int64_t taken = 0;
    void take_damage(int64_t amount, bool) override { taken += amount; }
};

} // namespace swords_bench

namespace {

using swords_bench::QuietDummy;
constexpr double STEP = 1.0 / 60.0;

struct Night {
    SceneTree tree;
    Node2D* world = nullptr;
    PlayerBody* player = nullptr;
    std::vector<Node2D*> enemies;

    // `near` enemies spread within `reach` px of the player, the rest over a 1,600 px field; 2,000 walls
    // and props on the environment layer around them. Range dummies, or quiet ones.
    explicit Night(int near = 20, float reach = 60.0f, bool light = false) {
        world = tree.get_root()->make_child<Node2D>();
        player = world->make_child<PlayerBody>();
        player->add_to_group(GameGroups::PLAYER);
        for (int i = 0; i < 2000; ++i) {
            auto* prop = world->make_child<StaticBody2D>();
            prop->set_position(Vector2(-1600.0f + float(i % 50) * 64.0f, 300.0f + float(i / 50) * 40.0f));
            prop->set_collision_layer(PhysicsLayers::WALLS);
            prop->set_collision_mask(0);
            prop->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2(14.0f, 14.0f)));
        }
        for (int i = 0; i < 300; ++i) {
            Node2D* e = light ? static_cast<Node2D*>(world->make_child<QuietDummy>())
                              : static_cast<Node2D*>(world->make_child<WeaponRangeDummy>());
            if (i < near) {
                const float a = float(i) * 0.7f;
                const float r = reach * (0.4f + 0.6f * float(i % 5) / 4.0f);
                e->set_position(Vector2(std::cos(a) * r, std::sin(a) * r));
            } else {
                e->set_position(Vector2(-800.0f + float(i % 20) * 80.0f, -700.0f + float(i / 20) * 30.0f));
            }
            enemies.push_back(e);
        }
        tree.step(30); // spawned, in their idle state, in the physics world
    }
};

void BM_SixAttackingBladesPhysicsStep(benchmark::State& state) {
    Night night(20, 80.0f);
    std::vector<SixSwordBlade*> blades;
    PlayerBody* owner = night.player;
    auto query = [&night]() -> Node2D* { return night.enemies.front(); };
    for (int i = 0; i < 6; ++i) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(SixSwordBlade::SCENE_PATH);
        auto* blade = dynamic_cast<SixSwordBlade*>(made.get());
        blade->setup(owner, 10, 520.0, Vector2(-16.0f, float(i) * 8.0f - 20.0f), query, double(i), i);
        night.world->add_child(std::move(made));
        blade->launch(night.enemies[size_t(i)]);
        blades.push_back(blade);
    }
    night.tree.step(120); // into their hover, dash and pass cycles
    for (auto _ : state) {
        for (SixSwordBlade* b : blades) b->_physics_process(STEP);
        benchmark::ClobberMemory();
    }
    int hits = 0;
    for (SixSwordBlade* b : blades) hits += b->get_hits_landed();
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_SixAttackingBladesPhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_VortexPulling20Enemies(benchmark::State& state) {
    Night night(20, 150.0f);
    ShadowKnifeProjectile* vortex = ShadowKnifeProjectile::spawn(night.world, Vector2(), night.player, 10);
    vortex->lifetime_sec = 1.0e9;
    night.tree.step(1);
    std::vector<Vector2> start;
    for (int i = 0; i < 20; ++i) start.push_back(night.enemies[size_t(i)]->get_global_position());
    for (auto _ : state) {
        // The pulled enemies go back to where they stood, so every step pulls all twenty again.
        for (int i = 0; i < 20; ++i) night.enemies[size_t(i)]->set_global_position(start[size_t(i)]);
        vortex->_physics_process(STEP);
        benchmark::ClobberMemory();
    }
    state.counters["pulses"] = double(vortex->get_pulse_count());
}
BENCHMARK(BM_VortexPulling20Enemies)->Unit(benchmark::kMicrosecond);

template <bool DUMMIES>
void BM_PurpleZapWithItsBolt(benchmark::State& state) {
    Night night(20, 150.0f, !DUMMIES);
    for (auto _ : state) {
        const int struck = PurpleLightningField::zap(night.player, 50);
        benchmark::DoNotOptimize(struck);
        // The bolt is freed when its time is up; here at once, so every zap draws one.
        const std::vector<Node*>& bolts = night.tree.get_group_members(GameGroups::CHAIN_LIGHTNING);
        if (!bolts.empty()) night.world->remove_child(bolts.back());
    }
}
BENCHMARK(BM_PurpleZapWithItsBolt<false>)->Name("BM_PurpleZapWithItsBolt")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PurpleZapWithItsBolt<true>)->Name("BM_PurpleZapWithItsBolt_Dummies")->Unit(benchmark::kMicrosecond);

template <bool DUMMIES>
void BM_ThornsBurst(benchmark::State& state) {
    Night night(20, 40.0f, !DUMMIES);
    Node2D* attacker = night.enemies.front();
    for (auto _ : state) {
        const int struck = ThornsEffectVfx::apply_reflect_burst(night.player, 10, 2.0, attacker, GameGroups::ENEMY);
        benchmark::DoNotOptimize(struck);
        // The picture frees itself after its animation; here at once.
        Node* picture = night.world->get_child(-1);
        if (picture != nullptr && picture->get_name() == "Thorns") night.world->remove_child(picture);
    }
}
BENCHMARK(BM_ThornsBurst<false>)->Name("BM_ThornsBurst")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThornsBurst<true>)->Name("BM_ThornsBurst_Dummies")->Unit(benchmark::kMicrosecond);

template <bool DUMMIES>
void BM_HundredLavaBurnsOneFrame(benchmark::State& state) {
    Night night(0, 60.0f, !DUMMIES);
    std::vector<LavaSwordWeaponBurn*> burns;
    for (int i = 0; i < 100; ++i) {
        LavaSwordWeaponBurn* burn = LavaSwordWeaponBurn::apply_to(night.enemies[size_t(i)], 3.0, 3.0);
        burn->refresh(3.0, 1.0e6); // never runs out while measured
        burns.push_back(burn);
    }
    night.tree.step(1);
    for (auto _ : state) {
        for (LavaSwordWeaponBurn* b : burns) b->_process(STEP);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HundredLavaBurnsOneFrame<false>)->Name("BM_HundredLavaBurnsOneFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HundredLavaBurnsOneFrame<true>)
    ->Name("BM_HundredLavaBurnsOneFrame_Dummies")
    ->Unit(benchmark::kMicrosecond);

} // namespace
