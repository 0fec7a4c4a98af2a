// The dungeon's hot paths: a floor's start, a room's entry with its round, a load step, an unload and a
// frame of a floor in a fight with the minimap drawn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "bench/bench_memory.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/decorations/island/island_decorations.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/levels/dungeon_scenes/decoration_manager.hpp"
#include "src/scenes/levels/dungeon_scenes/enemy_manager.hpp"
#include "src/scenes/levels/dungeon_scenes/rock_manager.hpp"
#include "src/scenes/levels/dungeon_scenes/zabrel_dungeon_generator.hpp"
#include "src/scenes/ui/dungeon_minimap/dungeon_minimap.hpp"

namespace {

class BenchPlayer : public PlayerBody {
public:
    BenchPlayer() {
        set_name("Player");
        set_collision_layer(PhysicsLayers::PLAYER_BODY);
        set_collision_mask(PhysicsLayers::WALLS);
        make_child<CollisionShape2D>()->set_shape(std::make_shared<CircleShape2D>(4.0f));
    }
    void _enter_tree() override {
        // The override hides the base version, so it is called explicitly to keep PlayerBody's own
        // entry work.
        PlayerBody::_enter_tree();
        add_to_group(GameGroups::PLAYER);
    }
};

// Returns fractional milliseconds. The steady clock never runs backwards and is unaffected by the
// virtual clock that the worlds switch on.
double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// One floor in a tree of its own. With add set to false the constructor prepares just the clock
// and the seed, floor and player stay null, and the caller runs start() itself, which lets a
// benchmark time that call alone.
struct FloorWorld {
    SceneTree tree;
    ZabrelDungeonGenerator* floor = nullptr;
    BenchPlayer* player = nullptr;
    explicit FloorWorld(int64_t depth, bool add = true) {
        Time::use_virtual_clock(true);
        // Seeded before the floor exists, so draws from the global generator repeat from one world
        // to the next.
        RandomNumberGenerator::global().set_seed(11);
        if (add) start(depth);
    }
    ~FloorWorld() { Time::use_virtual_clock(false); }
    // The order matters: the floor gets its depth and its player before it enters the tree, so
    // both are in place when its entry code runs. The y-sort node is therefore used while the
    // floor is still outside the tree. After the move f is empty, and floor keeps the pointer that
    // add_child returns.
    void start(int64_t depth) {
        auto f = std::make_unique<ZabrelDungeonGenerator>();
        f->configure_dungeon_floor(depth, false);
        player = f->get_y_sort()->make_child<BenchPlayer>();
        floor = tree.get_root()->add_child(std::move(f));
    }
};

// A floor at depth 60 starts: its plan, the first room with its props, the player placed.
void BM_DungeonFloorBuildDepth60(benchmark::State& state) {
    double slowest = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh world for each iteration, made and destroyed with the timer paused, so that what
        // is measured is start() and neither the tree's construction nor its teardown.
        auto w = std::make_unique<FloorWorld>(60, false);
        state.ResumeTiming();
        const auto t = std::chrono::steady_clock::now();
        w->start(60);
        slowest = std::max(slowest, ms_since(t));
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["slowest_ms"] = slowest;
    state.SetLabel("target < 3 ms");
}
BENCHMARK(BM_DungeonFloorBuildDepth60)->Iterations(30)->Unit(benchmark::kMicrosecond);

// A room's entry at depth 30: 30 monsters, 3 of them elites, created, scaled and added, and the frame in
// which they start.
void BM_DungeonRoomEntryDepth30(benchmark::State& state) {
    double slowest = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<FloorWorld>(30);
        w->tree.step(8);
        BaseRoom* room = w->floor->get_room({0, 0});
        // The state is set directly, and the benchmark then spawns the round by its own calls,
        // which fixes the number of monsters at 27 plain ones and 3 elites.
        room->active_state = BaseRoom::COMBAT;
        EnemyManager* m = room->get_enemy_manager();
        // Set ahead of the spawns, so that the monsters are created with this depth in place.
        m->current_depth = 30;
        state.ResumeTiming();
        const auto t = std::chrono::steady_clock::now();
        for (int i = 0; i < 27; ++i) m->spawn_enemy(false);
        for (int i = 0; i < 3; ++i) m->spawn_enemy(true);
        // This frame belongs to the measurement, because the monsters' start-up falls in it and
        // not in spawn_enemy() alone.
        w->tree.step(1);
        slowest = std::max(slowest, ms_since(t));
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["slowest_ms"] = slowest;
    state.SetLabel("target < 4 ms");
}
BENCHMARK(BM_DungeonRoomEntryDepth30)->Iterations(20)->Unit(benchmark::kMicrosecond);

// One load step of two rooms that were built before (their props come back from the caches).
void BM_DungeonLoadStepTwoRooms(benchmark::State& state) {
    FloorWorld w(20);
    w.tree.step(12);
    // keep_set() fills this fixed array and returns how many entries are valid; those past n must
    // not be read.
    Vector2i keep[ZabrelDungeonGenerator::MAX_KEEP];
    const int n = w.floor->keep_set(keep);
    double slowest = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        int queued = 0;
        // Entry 0 is left alone and at most two others are taken: with n at 5, keep[1] and keep[2]
        // are unloaded and created again. With n at 2 just one room is queued, so the step would
        // have less to do.
        for (int i = 1; i < n && queued < 2; ++i) {
            w.floor->_unload_room(keep[i]);
            w.floor->_ensure_room_instance(keep[i], false);
            ++queued;
        }
        // End-of-frame work left by the unloads is done here, before the clock starts, so it does
        // not count towards the load step.
        w.tree.flush_end_of_frame();
        state.ResumeTiming();
        const auto t = std::chrono::steady_clock::now();
        w.floor->_run_load_step();
        slowest = std::max(slowest, ms_since(t));
    }
    state.counters["slowest_ms"] = slowest;
    state.SetLabel("target < 2 ms");
}
BENCHMARK(BM_DungeonLoadStepTwoRooms)->Iterations(50)->Unit(benchmark::kMicrosecond);

// Unloading a room holding 30 props and 20 loose pickups.
void BM_DungeonUnloadPropsAndPickups(benchmark::State& state) {
    FloorWorld w(5);
    w.tree.step(4);
    double slowest = 0.0;
    // Copied by value, so it stays valid whatever happens to the room list while rooms are
    // unloaded and built again. The list must not be empty.
    const Vector2i cell = w.floor->dungeon_grid.rooms().back().first;
    for (auto _ : state) {
        state.PauseTiming();
        // The room is created and set up again in each iteration, because the timed call below
        // removes it.
        BaseRoom* room = w.floor->_ensure_room_instance(cell, true);
        w.floor->_ensure_room_setup(cell);
        std::vector<Json> decorations, rocks;
        // Twenty decorations from x 40 to 192, ten torches at the odd indices and ten graves at
        // the even ones; the ten rocks below complete the 30 props.
        for (int i = 0; i < 20; ++i)
            decorations.push_back(Json{{"position", {40.0 + i * 8, 60.0}},
                                       {"scene_path", i % 2 ? Torch::SCENE_PATH : Grave::SCENE_PATH}});
        for (int i = 0; i < 10; ++i)
            rocks.push_back(Json{{"position", {40.0 + i * 16, 120.0}}, {"mineral", "Iron"}, {"stage_index", 0}});
        room->restore_decoration_states(decorations);
        room->restore_rock_states(rocks, 5);
        for (int i = 0; i < 20; ++i) room->make_child<PickUp>()->set_position({float(40 + i * 10), 180.0f});
        state.ResumeTiming();
        const auto t = std::chrono::steady_clock::now();
        w.floor->_unload_room(cell);
        slowest = std::max(slowest, ms_since(t));
        state.PauseTiming();
        // States kept for unloaded rooms are dropped, so that the next iteration's room starts
        // from the props given above and not from those of the previous pass as well.
        w.floor->_rooms_rock_states.clear();
        w.floor->_rooms_decoration_states.clear();
        w.tree.flush_end_of_frame();
        // Pickups that the unload has left under the floor's y-sort node are removed too. Left
        // there, 20 per iteration would grow to 1,000 over the 50 iterations and distort the later
        // samples.
        for (Node* c : w.floor->get_y_sort()->get_children())
            if (dynamic_cast<PickUp*>(c)) c->queue_free();
        w.tree.flush_end_of_frame();
        state.ResumeTiming();
    }
    state.counters["slowest_ms"] = slowest;
    state.SetLabel("target < 0.5 ms");
}
BENCHMARK(BM_DungeonUnloadPropsAndPickups)->Iterations(50)->Unit(benchmark::kMicrosecond);

// A frame of a floor with five rooms built, 30 monsters fighting round the player and the minimap drawn.
void BM_DungeonFloorFrameInAFight(benchmark::State& state) {
    bench_memory::MemoryProbe probe;
    FloorWorld w(30);
    auto* map = w.tree.get_root()->add_child(std::make_unique<DungeonMinimap>());
    w.tree.step(16);
    // Bound after the 16 warm-up frames, when the floor has had time to build its rooms.
    map->bind_dungeon(w.floor, w.player);
    BaseRoom* room = w.floor->get_room({0, 0});
    room->active_state = BaseRoom::COMBAT;
    EnemyManager* m = room->get_enemy_manager();
    m->current_depth = 30;
    for (int i = 0; i < 27; ++i) m->spawn_enemy(false);
    for (int i = 0; i < 3; ++i) m->spawn_enemy(true);
    w.tree.advance(1.0);
    double slowest = 0.0;
    int frames = 0;
    // Called after the set-up and the warm-up second, right before the loop, to separate them from
    // the frames being measured.
    probe.start_loop();
    for (auto _ : state) {
        const float t = float(frames) / 60.0f;
        // The player moves on an ellipse of 60 by 40 round the centre of the room where the
        // monsters were spawned, at one radian per second. The 300 iterations last five seconds of
        // game time, about four fifths of a turn.
        w.player->set_position(DungeonPlan::cell_centre({0, 0}) + Vector2(std::cos(t) * 60.0f, std::sin(t) * 40.0f));
        const auto start = std::chrono::steady_clock::now();
        w.tree.step(1);
        slowest = std::max(slowest, ms_since(start));
        ++frames;
    }
    state.counters["slowest_ms"] = slowest;
    // Reported because the frame's cost depends on how many rooms are live; times from runs with
    // different counts are not comparable.
    state.counters["rooms"] = w.floor->live_room_count();
    probe.report(state);
    state.SetLabel("target < 3 ms");
}
BENCHMARK(BM_DungeonFloorFrameInAFight)->Iterations(300)->Unit(benchmark::kMicrosecond);

} // namespace
