/*
 * Measures three costs of the raid's challenge defender: its own frame in a crowd of grunts, its
 * spawn, and the building of its profile from a save. The first two benchmarks each build a
 * CloneField, whose constructor fills a scene tree with services, level, navigation cells and
 * target, then starts the challenge that supplies the clone's profile. The third works on a Json
 * save alone and needs no tree. The field fixes the global random seed and switches to a virtual
 * clock for as long as it lives, while the durations are still taken from real clocks.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/raid/raid_manager.hpp"
#include "src/resources/raid/raid_player_save_catalog.hpp"
#include "src/resources/services/corpse_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/dev_grunt/dev_grunt.hpp"
#include "src/scenes/entities/enemies/enemy_player_clone/enemy_player_clone.hpp"
#include "src/scenes/levels/level.hpp"

namespace {

class CloneBenchLevel : public Level {
public:
    // Both children are made in the constructor, so they are already there when the level enters
    // the tree.
    CloneBenchLevel() {
        make_child<Node2D>()->set_name("CorpseLayer");
        make_child<Node2D>()->set_name("Enemies");
    }
};

class CloneBenchTarget : public Node2D {
public:
    // Membership of the PLAYER group is all that marks this plain Node2D as a player.
    void _enter_tree() override { add_to_group(GameGroups::PLAYER); }
};

// A 640 x 480 open field with its navigation map, the challenge service and the target in the middle.
struct CloneField {
    // The tree owns the nodes added to it. The raw pointers below merely refer to them and are
    // valid as long as this member is.
    SceneTree tree;
    CloneBenchLevel* level = nullptr;
    CloneBenchTarget* target = nullptr;
    RaidManager* raid = nullptr;
    CloneField() {
        // The clock and the seed come first, so that nodes created or entering the tree further
        // down already see the virtual time and the fixed random sequence. The services are added
        // before the level for the same reason: they are in the tree when it enters.
        Time::use_virtual_clock(true);
        RandomNumberGenerator::global().set_seed(5);
        tree.get_root()->add_child(std::make_unique<GameEvents>());
        tree.get_root()->add_child(std::make_unique<CorpseManager>());
        raid = tree.get_root()->add_child(std::make_unique<RaidManager>());
        level = tree.get_root()->add_child(std::make_unique<CloneBenchLevel>());
        Ref<NavigationMap> map = NavigationServer2D::get(&tree)->map_for_world(level);
        map->set_cell_size({8, 8});
        // 80 cells of 8 units make 640 and 60 make 480, so the grid must change together with the
        // cell size to keep covering the field.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) map->set_cell({x, y}, true);
        target = level->add_child(std::make_unique<CloneBenchTarget>());
        target->set_position({320, 240});
        // The benchmarks read this profile back through get_current_target(), so the challenge has
        // to begin before they spawn a clone.
        raid->begin_challenge_profile(RaidPlayerSaveCatalog::build_challenge_profile_by_save_file("player2.json"));
    }
    // The clock switch is static, so it is undone here for benchmarks that run later in the
    // process. This body runs before the members are destroyed, so the tree is torn down after the
    // switch.
    ~CloneField() { Time::use_virtual_clock(false); }
};

// The challenge defender's own frame (its process and physics step) among 300 chasing grunts.
void BM_CloneFrameAmong300Enemies(benchmark::State& state) {
    CloneField f;
    // A separate generator keeps the grunts' layout independent of how many numbers other code
    // draws from the global one.
    RandomNumberGenerator rng(9);
    for (int i = 0; i < 300; ++i) {
        // The angle covers about a full turn. With the 0.7 squeeze on y, the largest radius of 300
        // gives x from 20 to 620 and y from 30 to 450, so each grunt starts inside the field.
        const float a = float(rng.randf_range(0.0, 6.283)), r = float(rng.randf_range(150.0, 300.0));
        auto g = std::make_unique<DevGrunt>();
        g->set_position({320.0f + std::cos(a) * r, 240.0f + std::sin(a) * r * 0.7f});
        // The field's diagonal is 800, so a range of 2000 reaches the target from anywhere on it.
        g->aggro_range = 2000.0;
        f.level->add_child(std::move(g));
    }
    EnemyPlayerClone* clone = EnemyPlayerClone::spawn_defender(f.level, {200.0f, 240.0f}, f.raid->get_current_target());
    // One second of game time passes before the loop, to keep start-up work out of the samples.
    f.tree.advance(1.0);
    double slowest = 0.0;
    int frames = 0;
    for (auto _ : state) {
        // The step of the whole tree carries the grunts' cost, so it runs with the timer paused.
        // The clone's callbacks are then called by hand, and those calls are what is timed.
        state.PauseTiming();
        const float t = float(frames++) / 60.0f;
        // The target circles at one radian per second, between x 240 and 400 and y 180 and 300. A
        // turn takes about 377 frames, so 600 iterations make roughly one and a half.
        f.target->set_position({320.0f + std::cos(t) * 80.0f, 240.0f + std::sin(t) * 60.0f});
        f.tree.step(1);
        state.ResumeTiming();
        // The library reports an average over the iterations; this second clock finds the worst
        // single frame, in milliseconds.
        const auto start = std::chrono::steady_clock::now();
        // The clone, the weapon in its hand and its body's animations.
        clone->_process(1.0 / 60.0);
        clone->_physics_process(1.0 / 60.0);
        if (Node* tool = clone->get_current_tool_node()) tool->_physics_process(1.0 / 60.0);
        if (Node* body = clone->get_body_animation_player()) body->_process(1.0 / 60.0);
        slowest = std::max(slowest,
                           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["slowest_ms"] = slowest;
    state.SetLabel("target: a clone's frame < 0.1 ms");
}
BENCHMARK(BM_CloneFrameAmong300Enemies)->Iterations(600)->Unit(benchmark::kMicrosecond);

// One clone spawned (body, weapon, armour effects) and added to the level.
void BM_CloneSpawn(benchmark::State& state) {
    CloneField f;
    // Fetched once outside the loop, so that the samples hold the spawn and not the lookup.
    const RaidTargetProfileRef profile = f.raid->get_current_target();
    for (auto _ : state) {
        EnemyPlayerClone* c = EnemyPlayerClone::spawn_defender(f.level, {100.0f, 100.0f}, profile);
        benchmark::DoNotOptimize(c);
        state.PauseTiming();
        // Each clone is freed with the timer paused before the next one is spawned, so clones do
        // not pile up in the level.
        c->queue_free();
        f.tree.flush_end_of_frame();
        state.ResumeTiming();
    }
    state.SetLabel("target < 1.5 ms");
}
BENCHMARK(BM_CloneSpawn)->Iterations(200)->Unit(benchmark::kMicrosecond);

// A profile from a save whose warehouse holds 100 weapons (every one scored).
void BM_ProfileFrom100WarehouseWeapons(benchmark::State& state) {
    const char* kinds[] = {"res://resources/tools/weapons/sword/长剑", "res://resources/tools/weapons/spear",
                           "res://resources/tools/weapons/bow/猎弓", "res://resources/tools/weapons/sword/匕首"};
    // The eight inventory slots are filled with null, which leaves the warehouse as the one source
    // of weapons. The index modulo 4 spreads its 100 entries evenly, 25 of each kind.
    Json save = {{"best_dungeon_depth", 200}, {"inventory_slots", Json::array()}, {"warehouse_slots", Json::array()}};
    for (int i = 0; i < 8; ++i) save["inventory_slots"].push_back(nullptr);
    for (int i = 0; i < 100; ++i) save["warehouse_slots"].push_back(Json{{"item_path", kinds[i % 4]}, {"quantity", 1}});
    for (auto _ : state) benchmark::DoNotOptimize(RaidPlayerSaveCatalog::build_profile_from_save(save, "player2.json"));
    state.SetLabel("target < 5 ms");
}
BENCHMARK(BM_ProfileFrom100WarehouseWeapons)->Iterations(50)->Unit(benchmark::kMicrosecond);

} // namespace
