// The outer island's share of a frame: building one chunk from a warm prop pool (with its navigation
// update), a burst of forest chunks with one navigation flush, one night spawn attempt, one cloud cull.
#include <benchmark/benchmark.h>

#include "engine/core/rng.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/levels/my_island_scene/clouds.hpp"
#include "src/scenes/levels/procedural_island/day_night_cycle.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"
#include "src/scenes/levels/procedural_island/island_night_spawner.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"

namespace {

struct IslandWorld {
    SceneTree tree;
    Node2D* level = nullptr;
    Node2D* ysort = nullptr;
    Node2D* player = nullptr;
    TileMapLayer* ground = nullptr;
    TileMapLayer* nav = nullptr;
    InfiniteGrasslandStreamer* streamer = nullptr;

    explicit IslandWorld(int load_radius) {
        ItemTemplates::ensure_kinds_registered();
        level = tree.get_root()->make_child<Node2D>();
        NavigationServer2D::for_node(level)->map_for_world(level);
        ground = level->make_child<TileMapLayer>();
        ground->set_tile_set(ProceduralIslandLevel::make_ground_tile_set());
        nav = level->make_child<TileMapLayer>();
        nav->set_tile_set(ProceduralIslandLevel::make_navigation_tile_set());
        ysort = level->make_child<Node2D>();
        player = ysort->make_child<Node2D>();
        player->add_to_group(GameGroups::PLAYER);
        streamer = level->make_child<InfiniteGrasslandStreamer>();
        streamer->generation_seed = 77;
        streamer->load_radius_chunks = load_radius;
        streamer->chunks_per_frame = 64;
        streamer->setup(ground, nav, ysort, player);
        streamer->begin();
        tree.step(1);
    }
};

// The player steps between two chunks 40 tiles east of the centre: each step unloads a column of three
// chunks and builds the new column (the forest at 16-31 tiles one way, the sham wall at 64-79 the other),
// trees from the warm pool, with the step's navigation update. Six chunk loads an iteration.
void BM_IslandChunkFromWarmPool(benchmark::State& state) {
    IslandWorld w(1);
    w.player->set_global_position(w.streamer->cell_to_world({40, 0}));
    w.tree.step(4);
    for (auto _ : state) {
        w.player->set_global_position(w.streamer->cell_to_world({40 + 16, 0}));
        w.tree.step(1); // the far column goes, the new column of three chunks comes
        w.player->set_global_position(w.streamer->cell_to_world({40, 0}));
        w.tree.step(1);
    }
    // The time of one chunk load (an iteration over its six loads).
    state.counters["time_per_chunk"] =
        benchmark::Counter(double(state.iterations()) * 6.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("target < 0.25 ms a chunk (time_per_chunk; six chunk loads an iteration)");
}
BENCHMARK(BM_IslandChunkFromWarmPool)->Unit(benchmark::kMillisecond);

// A burst of 64 far-forest chunk loads in one frame and its single navigation flush: the player jumps
// eight chunks along the sham wall and back (every cell there a sham tree, 16 000 of them a burst).
void BM_IslandForestBurst64(benchmark::State& state) {
    IslandWorld w(4); // 81 chunks loaded
    const int far = 40 + 16 * 8;
    w.player->set_global_position(w.streamer->cell_to_world({far, 0}));
    w.tree.step(3);
    int side = 0;
    for (auto _ : state) {
        side = 1 - side;
        w.player->set_global_position(w.streamer->cell_to_world({side ? far + 16 * 8 : far, 0}));
        w.tree.step(1);
    }
    state.SetLabel("target < 10 ms for 64 chunks with one flush");
}
BENCHMARK(BM_IslandForestBurst64)->Unit(benchmark::kMillisecond);

// The same jump from the wall back to the island's middle: 64 chunks of clearing and forest, with their
// choppable trees (pooled), rocks and decorations (made anew), the 64 wall chunks left behind unloaded,
// and one navigation flush. Timed is the jump inwards only.
void BM_IslandBurst64IntoTheForest(benchmark::State& state) {
    IslandWorld w(4);
    for (auto _ : state) {
        state.PauseTiming();
        w.player->set_global_position(w.streamer->cell_to_world({40 + 16 * 8, 0}));
        w.tree.step(1);
        state.ResumeTiming();
        w.player->set_global_position(w.streamer->cell_to_world({40, 0}));
        w.tree.step(1);
    }
    state.SetLabel("target < 10 ms for 64 forest chunks with their trees, rocks and decorations, one flush");
}
BENCHMARK(BM_IslandBurst64IntoTheForest)->Unit(benchmark::kMillisecond);

// One night spawn attempt with the creation, scaling and registration of a monster.
void BM_IslandSpawnAttempt(benchmark::State& state) {
    IslandWorld w(1);
    auto* cycle = w.level->make_child<DayNightCycle>();
    cycle->setup(nullptr, 10, true);
    auto* spawner = w.level->make_child<IslandNightSpawner>();
    spawner->setup(w.ysort, w.level, cycle);
    spawner->set_day(10);
    spawner->set_view_half_size_override({240.0f, 135.0f});
    spawner->max_alive_enemies = 1000000;
    w.tree.step(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(spawner->spawn_one());
        state.PauseTiming();
        if (spawner->get_alive_count() > 200) {
            for (Enemy* e : spawner->get_alive()) e->queue_free();
            w.tree.step(1);
        }
        state.ResumeTiming();
    }
    state.SetLabel("target < 0.2 ms");
}
BENCHMARK(BM_IslandSpawnAttempt)->Unit(benchmark::kMicrosecond);

// A cloud cull over about 60 stamps.
void BM_IslandCloudCull60(benchmark::State& state) {
    SceneTree tree;
    auto made = std::make_unique<CloudController>();
    made->noise_seed = 3;
    made->stamps_per_generation = 60;
    made->min_stamp_spacing_tiles = 4;
    made->region_half_width = 120;
    made->region_half_height = 80;
    auto* clouds = tree.get_root()->add_child(std::move(made));
    tree.step(2);
    for (auto _ : state) clouds->cull_distant_stamps({0.0f, 0.0f});
    state.SetLabel("target < 0.3 ms");
}
BENCHMARK(BM_IslandCloudCull60)->Unit(benchmark::kMicrosecond);

} // namespace
