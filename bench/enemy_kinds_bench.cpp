/*
 * Times frames with mixed enemy kinds, enemy shots and bosses in a shared fixture, which supplies
 * an open navigation grid, a player target and helpers that spawn enemies and shots. Each
 * benchmark fills the field, lets the tree run for a moment and then times one unit of work an
 * iteration with its own clock. The times gather in a sample list, which is reduced to a slowest
 * and a 99th-percentile counter after the loop. The fixture holds the global clock in virtual time
 * while it lives, so only one may exist at once.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/corpse_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_bat/enemy_bat.hpp"
#include "src/scenes/entities/enemies/enemy_boss_hell_cat/enemy_boss_hell_cat.hpp"
#include "src/scenes/entities/enemies/enemy_charger/enemy_charger.hpp"
#include "src/scenes/entities/enemies/enemy_jumper/enemy_jumper.hpp"
#include "src/scenes/entities/enemies/enemy_lava_swordfish/enemy_lava_swordfish.hpp"
#include "src/scenes/entities/enemies/enemy_normal/enemy_normal.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "src/scenes/entities/enemies/enemy_shooter/enemy_shooter.hpp"
#include "src/scenes/entities/enemies/enemy_skull/enemy_skull.hpp"
#include "src/scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish.hpp"
#include "src/scenes/levels/level.hpp"

namespace {

class KindsLevel : public Level {
public:
    KindsLevel() {
        make_child<Node2D>()->set_name("CorpseLayer");
        make_child<Node2D>()->set_name("Enemies");
    }
};

// The unnamed namespace keeps this class apart from the one of the same name in the other enemy
// benchmark, which is a plain Node2D and not a physics body.
class Target : public CharacterBody2D {
public:
    void _enter_tree() override { add_to_group(GameGroups::PLAYER); }
};

// An 800 x 600 field with its navigation map and a target in the middle.
struct KindsField {
    SceneTree tree;
    KindsLevel* level = nullptr;
    Target* target = nullptr;
    Ref<NavigationMap> map;
    KindsField() {
        Time::use_virtual_clock(true);
        // This seeds the global generator; the benchmarks place things with local generators that
        // have fixed seeds of their own, so the layouts repeat from run to run.
        RandomNumberGenerator::global().set_seed(5);
        tree.get_root()->add_child(std::make_unique<GameEvents>());
        tree.get_root()->add_child(std::make_unique<CorpseManager>());
        level = tree.get_root()->add_child(std::make_unique<KindsLevel>());
        map = NavigationServer2D::get(&tree)->map_for_world(level);
        map->set_cell_size({8, 8});
        for (int y = 0; y < 75; ++y)
            for (int x = 0; x < 100; ++x) map->set_cell({x, y}, true);
        target = level->add_child(std::make_unique<Target>());
        target->set_position({400, 300});
    }
    ~KindsField() { Time::use_virtual_clock(false); }
    template <class T>
    T* spawn(Vector2 at) {
        auto e = std::make_unique<T>();
        e->set_position(at);
        // The field's diagonal is 1000 units, so an enemy spawned anywhere inside it has the
        // target in range unless the caller lowers this.
        e->aggro_range = 2000.0;
        return level->add_child(std::move(e));
    }
    Enemy* spawn_kind(int k, Vector2 at) {
        // The remainder deals the kinds out in turn: for k from 0 to 299 the first four kinds get
        // 38 enemies each and the other four 37. Remainder 7 takes the default, so each path
        // returns an enemy.
        switch (k % 8) {
        case 0: return spawn<EnemyNormal>(at);
        case 1: return spawn<EnemyBat>(at);
        case 2: return spawn<EnemyCharger>(at);
        case 3: return spawn<EnemySwordFish>(at);
        case 4: return spawn<EnemyLavaSwordFish>(at);
        case 5: return spawn<EnemyJumper>(at);
        case 6: return spawn<EnemyShooter>(at);
        default: return spawn<EnemySkull>(at);
        }
    }
    void shots(int n, RandomNumberGenerator& rng) {
        for (int i = 0; i < n; ++i) {
            auto p = std::make_unique<EnemyProjectile>();
            p->set_position({float(rng.randf_range(0.0, 800.0)), float(rng.randf_range(0.0, 600.0))});
            const double a = rng.randf_range(0.0, 6.283);
            p->direction = Vector2(float(std::cos(a)), float(std::sin(a)));
            // Long enough that no shot times out during a run, which would thin the load.
            p->lifetime = 1.0e9;
            level->add_child(std::move(p));
        }
    }
};

// The frame times of a run: the slowest and the 99th percentile (a loaded machine spikes the slowest).
struct Samples {
    std::vector<double> ms;
    double add(double v) {
        ms.push_back(v);
        return v;
    }
    void report(benchmark::State& state, double scale = 1.0, const char* unit = "ms") {
        // With no samples, back() and the percentile index would read outside the vector.
        if (ms.empty()) return;
        // Sorts in place and loses the frame order, so call this once the loop has finished.
        std::sort(ms.begin(), ms.end());
        state.counters[std::string("slowest_") + unit] = ms.back() * scale;
        // The index is cut down to a whole number: 600 samples give 599 * 0.99 = 593, with six
        // slower samples above it, and 300 give 296, with three above.
        state.counters[std::string("p99_") + unit] = ms[size_t(double(ms.size() - 1) * 0.99)] * scale;
    }
};

// Only the callable's work lies between the two clock readings, so set-up that the caller leaves
// outside it stays out of the sample.
template <class F>
double timed_ms(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// 300 monsters of the eight kinds, a third of them attacking (near the target), and 100 enemy shots in
// flight: one physics step and one process frame, the slowest of 10 s.
void BM_EightKinds300With100Shots(benchmark::State& state) {
    KindsField f;
    RandomNumberGenerator rng(11);
    for (int i = 0; i < 300; ++i) {
        // Every third enemy is near, 100 of the 300. As 3 and 8 share no factor, the near ones
        // still go through all eight kinds: 0, 3, 6, 1, 4, 7, 2, 5.
        const bool near = i % 3 == 0;
        const float a = float(rng.randf_range(0.0, 6.283));
        const float r = near ? float(rng.randf_range(15.0, 60.0)) : float(rng.randf_range(180.0, 290.0));
        Enemy* e = f.spawn_kind(i, {400.0f + std::cos(a) * r, 300.0f + std::sin(a) * r});
        // Replaces the 2000 set by spawn. The far ones start at least 180 units from the target,
        // so a range of 100 leaves them out of reach at first.
        if (!near) e->aggro_range = 100.0; // the far two thirds wander in idle and chase
    }
    f.shots(100, rng);
    f.tree.advance(1.0);
    Samples samples;
    int frames = 0;
    for (auto _ : state) {
        const float t = float(frames) / 60.0f;
        f.target->set_position({400.0f + std::cos(t) * 30.0f, 300.0f + std::sin(t) * 20.0f});
        samples.add(timed_ms([&] { f.tree.step(1); }));
        ++frames;
    }
    samples.report(state);
    state.SetLabel("target: slowest < 3 ms");
}
BENCHMARK(BM_EightKinds300With100Shots)->Iterations(600)->Unit(benchmark::kMicrosecond);

// 300 enemy shots moved and overlapped: one frame (its physics step and the shots' lifetime count).
void BM_ThreeHundredShotsStep(benchmark::State& state) {
    KindsField f;
    RandomNumberGenerator rng(13);
    f.shots(300, rng);
    // Two frames pass unsampled, so the first steps after adding 300 nodes do not count as the
    // slowest.
    f.tree.step(2);
    Samples samples;
    for (auto _ : state) samples.add(timed_ms([&] { f.tree.step(1); }));
    samples.report(state);
    state.SetLabel("target: slowest < 0.4 ms");
}
BENCHMARK(BM_ThreeHundredShotsStep)->Iterations(300)->Unit(benchmark::kMicrosecond);

// One island-mode step of a boss that refreshes 32 passable props and runs its stuck recovery.
void BM_IslandModeStepWithPropRefreshAndStuckRecovery(benchmark::State& state) {
    KindsField f;
    for (int i = 0; i < 40; ++i) {
        auto* prop = f.level->make_child<StaticBody2D>();
        prop->set_collision_layer(PhysicsLayers::WALLS);
        prop->add_to_group(GameGroups::PASSABLE_PROP);
        // Five rows of eight, 30 units apart: i = 0 lands at (295, 150) and i = 39 at (505, 270).
        // The row relies on integer division, so i / 8 must stay inside the cast.
        prop->set_position({400.0f + float((i % 8) * 30 - 105), 150.0f + float((i / 8) * 30)});
        prop->make_child<CollisionShape2D>()->set_shape(std::make_shared<CircleShape2D>(6.0f));
    }
    auto* wall = f.level->make_child<StaticBody2D>();
    wall->set_collision_layer(PhysicsLayers::WALLS);
    // The wall is 8 high and spans y 106 to 114, just below the boss at y 100, and the {0, 40}
    // passed to the recovery points at it.
    wall->set_position({400, 110});
    auto box = std::make_shared<RectangleShape2D>();
    box->set_size({200, 8});
    wall->make_child<CollisionShape2D>()->set_shape(box);
    EnemyNormal* boss = f.spawn<EnemyNormal>({400, 100});
    f.tree.advance(0.6);
    boss->prepare_island_boss_navigation();
    f.tree.flush_end_of_frame();
    boss->switch_state(Enemy::State::CHASE);
    Samples samples;
    for (auto _ : state) {
        // Position and stuck time are put back before each sample, so each one starts from the
        // same state whatever the last recovery changed. The tree is not stepped here; only the
        // two calls are timed.
        boss->set_global_position({400, 100});
        boss->set_island_boss_stuck_time(0.5);
        samples.add(timed_ms([&] {
            boss->_refresh_island_passable_props(1.0);
            boss->_tick_island_boss_stuck_recovery(boss->get_global_position(), {0.0f, 40.0f});
        }));
    }
    // Samples are in milliseconds, so the factor of 1000 must go with the "us" suffix of the
    // counter names.
    samples.report(state, 1000.0, "us");
    state.counters["props"] = double(boss->get_island_prop_exceptions().size());
    state.SetLabel("target: slowest < 50 us");
}
BENCHMARK(BM_IslandModeStepWithPropRefreshAndStuckRecovery)->Iterations(300)->Unit(benchmark::kMicrosecond);

// The hell cat's heaviest phase — a burst and a grenade volley under way, 30 enemy shots live — with 100
// other enemies: one frame (its physics step and process).
void BM_HellCatHeaviestPhaseWith100Enemies(benchmark::State& state) {
    KindsField f;
    RandomNumberGenerator rng(17);
    for (int i = 0; i < 100; ++i) {
        const float a = float(rng.randf_range(0.0, 6.283)), r = float(rng.randf_range(100.0, 280.0));
        f.spawn_kind(i, {400.0f + std::cos(a) * r, 300.0f + std::sin(a) * r});
    }
    EnemyBossHellCat* cat = f.spawn<EnemyBossHellCat>({250, 300});
    cat->set_is_boss(true);
    f.tree.advance(0.6);
    // Added after the warm-up, so the shots have not yet flown or hit anything when sampling
    // starts.
    f.shots(30, rng);
    // Mid-burst with grenades in the air: the burst's bullets and a volley's grenades fly.
    for (int i = 0; i < 10; ++i) cat->_fire_bullet(i, 10);
    for (int i = 0; i < 3; ++i) cat->_throw_grenade(i, 3);
    Samples samples;
    int steps = 0;
    for (auto _ : state) {
        samples.add(timed_ms([&] { f.tree.step(1); }));
        // Bullets and grenades are topped up after every 30th step to keep the phase heavy. The
        // calls sit outside the timed callable and under a paused timer, so neither measurement
        // includes the firing itself.
        if (++steps % 30 == 0) {
            state.PauseTiming();
            for (int i = 0; i < 10; ++i) cat->_fire_bullet(i, 10);
            for (int i = 0; i < 3; ++i) cat->_throw_grenade(i, 3);
            state.ResumeTiming();
        }
    }
    samples.report(state);
    state.SetLabel("target: slowest < 1.5 ms");
}
BENCHMARK(BM_HellCatHeaviestPhaseWith100Enemies)->Iterations(300)->Unit(benchmark::kMicrosecond);
