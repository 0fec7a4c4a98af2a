/*
 * Times crowds of one enemy kind in three cases: a running frame, a mass death and the creation of
 * a group. All three use one fixture, which builds a scene tree with a level, rocks, a matching
 * navigation grid and a player target. The tree owns the nodes, and the benchmarks keep plain
 * pointers to them. The fixture also switches the global clock to virtual time and back, so two of
 * them must not overlap.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/services/corpse_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/dev_grunt/dev_grunt.hpp"
#include "src/scenes/entities/enemies/enemy_roster_table.hpp"
#include "src/scenes/levels/level.hpp"

namespace {

class BenchLevel : public Level {
public:
    BenchLevel() {
        make_child<Node2D>()->set_name("CorpseLayer");
        make_child<Node2D>()->set_name("Enemies");
    }
};

class Target : public Node2D {
public:
    void _enter_tree() override { add_to_group(GameGroups::PLAYER); }
};

// A 640 x 480 field with a grid of rocks, its navigation map, the target in the middle.
struct Field {
    SceneTree tree;
    BenchLevel* level = nullptr;
    Target* target = nullptr;
    Field() {
        Time::use_virtual_clock(true);
        RandomNumberGenerator::global().set_seed(3);
        tree.get_root()->add_child(std::make_unique<GameEvents>());
        tree.get_root()->add_child(std::make_unique<CorpseManager>());
        level = tree.get_root()->add_child(std::make_unique<BenchLevel>());
        Ref<NavigationMap> map = NavigationServer2D::get(&tree)->map_for_world(level);
        map->set_cell_size({8, 8});
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                // Rocks repeat every 16 cells, which is 128 units at 8 units a cell. Cells 7 to 9
                // span 56 to 80, so the first rock's centre is 68, the offset of the bodies below.
                // Change both loops together.
                const bool rock = (x % 16 >= 7 && x % 16 <= 9) && (y % 16 >= 7 && y % 16 <= 9);
                if (!rock) map->set_cell({x, y}, true);
            }
        for (int ry = 0; ry < 4; ++ry)
            for (int rx = 0; rx < 5; ++rx) {
                auto* rock = level->make_child<StaticBody2D>();
                rock->set_collision_layer(PhysicsLayers::WALLS);
                rock->set_position({float(rx * 128 + 68), float(ry * 128 + 68)});
                auto* shape = rock->make_child<CollisionShape2D>();
                auto box = std::make_shared<RectangleShape2D>();
                // Round its centre at 68 the box spans 58 to 78, so the blocked cells leave 2
                // units to spare on each side.
                box->set_size({20, 20});
                shape->set_shape(box);
            }
        target = level->add_child(std::make_unique<Target>());
        target->set_position({320, 240});
    }
    // A destructor's body runs before its members are destroyed, so the tree goes down with the
    // virtual clock already off.
    ~Field() { Time::use_virtual_clock(false); }
    DevGrunt* spawn(Vector2 at) {
        auto g = std::make_unique<DevGrunt>();
        g->set_position(at);
        g->aggro_range = 2000.0;
        return level->add_child(std::move(g));
    }
};

// 300 grunts chasing round the rocks: one frame (a physics step and a process step), the slowest of 10 s.
void BM_EnemyCrowd300Frame(benchmark::State& state) {
    Field f;
    RandomNumberGenerator rng(9);
    for (int i = 0; i < 300; ++i) {
        const float a = float(rng.randf_range(0.0, 6.283)), r = float(rng.randf_range(150.0, 300.0));
        // The ring is squashed by 0.7 to fit the field's height: the largest radius of 300 reaches
        // 210 up or down, so y stays between 30 and 450.
        f.spawn({320.0f + std::cos(a) * r, 240.0f + std::sin(a) * r * 0.7f});
    }
    f.tree.advance(1.0);
    double slowest = 0.0;
    int frames = 0;
    for (auto _ : state) {
        // The target walks a circle, so the crowd keeps re-planning.
        const float t = float(frames) / 60.0f;
        f.target->set_position({320.0f + std::cos(t) * 60.0f, 240.0f + std::sin(t) * 40.0f});
        const auto start = std::chrono::steady_clock::now();
        f.tree.step(1);
        // Measured by hand because the benchmark's own time is an average over the iterations,
        // which would hide a single slow frame.
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        slowest = std::max(slowest, ms);
        ++frames;
    }
    state.counters["slowest_ms"] = slowest;
    state.SetLabel("target: slowest < 2.5 ms");
}
BENCHMARK(BM_EnemyCrowd300Frame)->Iterations(600)->Unit(benchmark::kMicrosecond);

// Thirty grunts die in one frame: the death events, drops, particles and the frame that runs them.
void BM_ThirtyDeathsInAFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // The deaths use up the grunts, so each iteration needs a new field. The reset below ends
        // the old one first; otherwise its destructor would turn off the new field's virtual
        // clock.
        auto f = std::make_unique<Field>();
        std::vector<DevGrunt*> grunts;
        for (int i = 0; i < 30; ++i) grunts.push_back(f->spawn({float(40 + i * 18), 40.0f}));
        f->tree.advance(0.5);
        state.ResumeTiming();
        for (DevGrunt* g : grunts) g->take_damage(g->health_component->get_current_health(), false);
        f->tree.step(1);
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
    state.SetLabel("target < 1 ms");
}
BENCHMARK(BM_ThirtyDeathsInAFrame)->Iterations(50)->Unit(benchmark::kMicrosecond);

// A camp of seven: created, scaled to depth 40 and added to the level.
void BM_CampOfSeven(benchmark::State& state) {
    Field f;
    for (auto _ : state) {
        for (int i = 0; i < 7; ++i) {
            auto g = std::make_unique<DevGrunt>();
            g->set_position({float(100 + i * 20), 100.0f});
            // Scaling comes before add_child, so the grunt is already scaled when it enters the
            // tree.
            EnemyRosterTable::apply_depth_scaling(g.get(), 40);
            f.level->add_child(std::move(g));
        }
        state.PauseTiming();
        // queue_free only marks the nodes and the flush deletes them, so the level does not fill
        // up from one iteration to the next.
        for (Node* n : f.tree.get_nodes_in_group(GameGroups::ENEMY)) n->queue_free();
        f.tree.flush_end_of_frame();
        state.ResumeTiming();
    }
    state.SetLabel("target < 1 ms");
}
BENCHMARK(BM_CampOfSeven)->Iterations(100)->Unit(benchmark::kMicrosecond);

} // namespace
