// Night-boss costs: the physics step of a boss fight full of shots and orbs, the ranged bosses' dodge
// choice and kiting step, and a field of curse circles updated and drawn.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/corpse_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/boss_kiting_kit.hpp"
#include "src/scenes/entities/enemies/dev_grunt/dev_grunt.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_ground_hazard.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_projectile.hpp"
#include "src/scenes/entities/enemies/enemy_boss_element_mage/element_orb_projectile.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/levels/level.hpp"

namespace {

class BenchLevel : public Level {
public:
    BenchLevel() {
        make_child<Node2D>()->set_name("CorpseLayer");
        make_child<Node2D>()->set_name("Enemies");
    }
};

// The player stand-in: a body with a hurt area that takes the hits and shrugs them off.
class Dummy : public PlayerBody {
public:
    Dummy() {
        auto* hurt = make_child<HurtArea2D>();
        hurt->set_collision_layer(PhysicsLayers::PLAYER_HURT);
        auto* shape = hurt->make_child<CollisionShape2D>();
        auto c = std::make_shared<CircleShape2D>();
        c->set_radius(6.0f);
        shape->set_shape(c);
    }
    void _enter_tree() override { add_to_group(GameGroups::PLAYER); }
    void take_damage(int64_t, double, bool, Node*) override {}
};

// A walled 960 x 540 arena with pillars, the player in the middle.
struct Arena {
    SceneTree tree;
    BenchLevel* level = nullptr;
    Dummy* player = nullptr;
    Arena() {
        Time::use_virtual_clock(true);
        RandomNumberGenerator::global().set_seed(5);
        tree.get_root()->add_child(std::make_unique<GameEvents>());
        tree.get_root()->add_child(std::make_unique<CorpseManager>());
        level = tree.get_root()->add_child(std::make_unique<BenchLevel>());
        const Rect2 walls[] = {Rect2(0, 0, 960, 10),    Rect2(0, 530, 960, 10),  Rect2(0, 0, 10, 540),
                               Rect2(950, 0, 10, 540),  Rect2(240, 130, 24, 24), Rect2(700, 130, 24, 24),
                               Rect2(240, 390, 24, 24), Rect2(700, 390, 24, 24)};
        for (const Rect2& r : walls) {
            auto* body = level->make_child<StaticBody2D>();
            body->set_collision_layer(PhysicsLayers::WALLS);
            body->set_position(r.get_center());
            auto* shape = body->make_child<CollisionShape2D>();
            auto box = std::make_shared<RectangleShape2D>();
            box->set_size(r.size);
            shape->set_shape(box);
        }
        player = level->add_child(std::make_unique<Dummy>());
        player->set_position({480, 270});
    }
    ~Arena() { Time::use_virtual_clock(false); }
};

int count_of(Node* level, bool orbs) {
    int n = 0;
    for (Node* c : level->get_children()) {
        if (c->is_queued_for_deletion()) continue;
        if (orbs ? dynamic_cast<ElementOrbProjectile*>(c) != nullptr : dynamic_cast<EnemyProjectile*>(c) != nullptr)
            ++n;
    }
    return n;
}

// One frame (a physics step and a process step) with 300 enemy and curse shots, 30 of them homing, and 40
// orbs sweeping for the player, topped up between frames; the slowest frame of the run.
void BM_BossShotsAndOrbsStep(benchmark::State& state) {
    Arena a;
    RandomNumberGenerator rng(11);
    auto top_up = [&] {
        int shots = count_of(a.level, false), orbs = count_of(a.level, true);
        for (; shots < 300; ++shots) {
            auto s = std::make_unique<CurseProjectile>();
            const double ang = rng.randf_range(0.0, Math::TAU);
            s->direction = Vector2(float(std::cos(ang)), float(std::sin(ang)));
            s->speed = 60.0;
            s->lifetime = 6.0;
            s->homing_turn_rate = shots < 30 ? Math::PI / 2 : 0.0;
            s->set_position({float(rng.randf_range(40.0, 920.0)), float(rng.randf_range(40.0, 500.0))});
            a.level->add_child(std::move(s));
        }
        for (; orbs < 40; ++orbs) {
            auto o = std::make_unique<ElementOrbProjectile>();
            const double ang = rng.randf_range(0.0, Math::TAU);
            const Vector2 at(480.0f + float(std::cos(ang)) * 300.0f, 270.0f + float(std::sin(ang)) * 200.0f);
            o->setup(at, a.player, Vector2(-std::cos(ang), -std::sin(ang)), 10, 260.0, nullptr, 459.0);
            a.level->add_child(std::move(o));
        }
    };
    top_up();
    a.tree.step(2);
    double slowest = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        top_up();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        a.tree.step(1);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        slowest = std::max(slowest, ms);
    }
    state.counters["slowest_ms"] = slowest;
    state.SetLabel("300 shots (30 homing) + 40 orbs in a walled arena; target < 1.5 ms");
}
BENCHMARK(BM_BossShotsAndOrbsStep)->Iterations(300)->Unit(benchmark::kMicrosecond);

// A ranged boss backed into a corner of the arena: the dodge choice and the slide length (the kit's
// probes, three rays each), then one kiting step.
struct Cornered {
    Arena a;
    DevGrunt* boss = nullptr;
    BossKitingTuning tuning;
    std::unique_ptr<BossKitingKit> kit;
    Cornered() {
        auto g = std::make_unique<DevGrunt>();
        g->set_position({60, 60});
        boss = a.level->add_child(std::move(g));
        a.player->set_position({140, 120});
        a.tree.advance(0.5);
        boss->set_arena_bounds({10, 10}, {940, 520});
        kit = std::make_unique<BossKitingKit>(*boss, tuning);
    }
};

// Arg 0: cornered against the arena's corner; arg 1: in the open between the pillars, where all sixteen
// samples are probed.
void BM_BossDodgeChoice(benchmark::State& state) {
    Cornered c;
    const Vector2 at = state.range(0) == 0 ? Vector2(30, 30) : Vector2(400, 300);
    c.a.player->set_position(at + Vector2(60, 20));
    int64_t probes = 0, runs = 0;
    for (auto _ : state) {
        c.boss->set_global_position(at);
        c.kit->probe_count = 0;
        const Vector2 d = c.kit->_pick_dodge_direction();
        benchmark::DoNotOptimize(c.kit->_compute_safe_dodge_distance(d, c.tuning.dodge_distance));
        probes += c.kit->probe_count;
        ++runs;
    }
    state.counters["probes"] = double(probes) / double(std::max<int64_t>(1, runs));
    state.SetLabel("the dodge direction and its length (probes of three rays); target < 0.2 ms");
}
BENCHMARK(BM_BossDodgeChoice)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BossKitingStep(benchmark::State& state) {
    Cornered c;
    int frame = 0;
    for (auto _ : state) {
        // The player circles the boss, so the step backs off, drifts and slides along walls in turn.
        const float t = float(++frame) / 60.0f;
        c.a.player->set_position(c.boss->get_global_position() + Vector2(std::cos(t) * 150.0f, std::sin(t) * 100.0f));
        c.kit->_update_combat_movement(1.0, 1.0 / 60.0);
    }
    state.SetLabel("one kiting step in a walled arena; target < 25 us");
}
BENCHMARK(BM_BossKitingStep)->Unit(benchmark::kMicrosecond);

// Twelve curse circles in their phases: one frame of updates and the draw list built from them.
void BM_TwelveCurseCirclesFrame(benchmark::State& state) {
    Viewport::main().reset();
    Arena a;
    CanvasRenderer renderer;
    DrawList list;
    auto refill = [&] {
        int live = 0;
        for (Node* n : a.tree.get_nodes_in_group(CurseGroundHazard::GROUP))
            if (!n->is_queued_for_deletion()) ++live;
        for (int i = live; i < 12; ++i) {
            auto c = std::make_unique<CurseGroundHazard>();
            c->setup(50.0 + double(i % 4) * 10.0, 0.55, 1.6, 14, 0.5, 0);
            c->add_to_group(CurseGroundHazard::GROUP);
            c->set_position({float(100 + (i % 6) * 140), float(150 + (i / 6) * 200)});
            a.level->add_child(std::move(c));
        }
    };
    refill();
    renderer.build(a.tree.get_root(), list);
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 30 == 0) {
            state.PauseTiming();
            refill();
            state.ResumeTiming();
        }
        a.tree.step(1);
        renderer.build(a.tree.get_root(), list);
        benchmark::DoNotOptimize(list.canvases.data());
    }
    state.SetLabel("12 circles updated and drawn; target < 0.2 ms");
}
BENCHMARK(BM_TwelveCurseCirclesFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

} // namespace
