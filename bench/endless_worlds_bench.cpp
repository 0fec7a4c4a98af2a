// The endless worlds' share of a frame: the deep jungle's bursts of 64 chunk loads (with the camp, chest
// and merchant spawners' hooks and one navigation flush), its window edge, the other world's chunk loads,
// its spawners' frame and its periodic boss.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_memory.hpp"
#include "engine/core/rng.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/other_world_enemy_util.hpp"
#include "src/scenes/levels/mist_jungle_deep/infinite_jungle_deep_streamer.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_camp_spawner.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_deep_enemy_culler.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_shady_merchant_spawner.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_treasure_chest_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/infinite_other_world_streamer.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_camp_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_level.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_treasure_chest_spawner.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/levels/procedural_island/prop_scene_pool.hpp"

namespace {

int count_nodes(const Node* n) {
    int total = 1;
    for (int i = 0; i < n->get_child_count(); ++i) total += count_nodes(n->get_child(i));
    return total;
}

// A prop the streamer's pool holds: parked under the pool's root, hidden and not processing.
bool is_parked(const Node* n) {
    const CanvasItem* ci = as_canvas_item(const_cast<Node*>(n));
    return ci != nullptr && !ci->is_visible() && n->get_process_mode() == Node::PROCESS_MODE_DISABLED &&
           PropScenePool::can_pool(n);
}

// The nodes of the tree less whole subtrees parked in a pool (a parked tree is a dozen nodes).
int count_live_nodes(const Node* n, int* parked_nodes) {
    if (is_parked(n)) {
        *parked_nodes += count_nodes(n);
        return 0;
    }
    int total = 1;
    for (int i = 0; i < n->get_child_count(); ++i) total += count_live_nodes(n->get_child(i), parked_nodes);
    return total;
}

struct DeepWorld {
    SceneTree tree;
    Node2D* level = nullptr;
    Node2D* ysort = nullptr;
    Node2D* player = nullptr;
    TileMapLayer *ground = nullptr, *nav = nullptr;
    InfiniteJungleDeepStreamer* streamer = nullptr;
    JungleCampSpawner* camps = nullptr;
    JungleTreasureChestSpawner* chests = nullptr;
    JungleShadyMerchantSpawner* merchants = nullptr;
    double cold_burst_ms = 0.0;

    DeepWorld() {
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
        auto* enemies = ysort->make_child<Node2D>();
        auto* props = ysort->make_child<Node2D>();
        auto* camp_root = level->make_child<Node2D>();
        streamer = level->make_child<InfiniteJungleDeepStreamer>();
        streamer->generation_seed = 4242;
        camps = level->make_child<JungleCampSpawner>();
        chests = level->make_child<JungleTreasureChestSpawner>();
        merchants = level->make_child<JungleShadyMerchantSpawner>();
        auto* culler = level->make_child<JungleDeepEnemyCuller>();
        culler->setup(enemies, player);
        streamer->setup(ground, nav, ysort, player);
        camps->setup(streamer, camp_root, enemies, nav, ground, 1, 0);
        chests->setup(streamer, props, nav, ground);
        merchants->setup(streamer, props, nav, ground);
        streamer->begin();
        for (AnchorGridSpawner* s : {static_cast<AnchorGridSpawner*>(camps), static_cast<AnchorGridSpawner*>(chests),
                                     static_cast<AnchorGridSpawner*>(merchants)})
            s->apply_world_seed(streamer->get_world_seed());
        const auto t0 = std::chrono::steady_clock::now();
        tree.step(1); // the cold entry burst: 64 chunks, every tree made new
        cold_burst_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        tree.step(40); // the rest of the 45 x 45 window
    }
};

// 64 chunks of a 2,025-chunk queue in one frame from a warm pool: the player jumps a whole window away
// (every chunk unloads into the pool and the new window is queued); each timed frame then serves 64 of
// them, with trees, decorations and tiles, the three spawners' hooks and one navigation flush.
void BM_DeepJungleBurst64WarmPool(benchmark::State& state) {
    bench_memory::MemoryProbe memory;
    DeepWorld w;
    int side = 0;
    auto jump = [&] {
        side = 1 - side;
        w.player->set_global_position(w.streamer->cell_to_world({side ? 16 * 50 : 0, 0}));
        w.tree.step(1);
    };
    jump();
    memory.start_loop();
    for (auto _ : state) {
        if (w.streamer->get_load_queue().size() < 64) {
            state.PauseTiming();
            w.tree.step(2);
            jump();
            state.ResumeTiming();
        }
        w.tree.step(1);
    }
    state.counters["cold_entry_burst_ms"] = w.cold_burst_ms;
    state.counters["live_nodes"] = double(count_nodes(w.tree.get_root()));
    memory.report(state);
    state.SetLabel("target < 10 ms for 64 chunks (cold_entry_burst_ms: the first burst of a fresh world)");
}
BENCHMARK(BM_DeepJungleBurst64WarmPool)->Unit(benchmark::kMillisecond)->Iterations(30);

// One chunk step along a full window: 45 chunks of the far edge unload and 45 new ones load.
void BM_DeepJungleWindowEdgeStep(benchmark::State& state) {
    DeepWorld w;
    int x = 0;
    for (auto _ : state) {
        x += 16;
        w.player->set_global_position(w.streamer->cell_to_world({x, 0}));
        w.tree.step(1);
    }
    state.SetLabel("45 unloads and 45 loads a step");
}
BENCHMARK(BM_DeepJungleWindowEdgeStep)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same step with one load a frame: the 45 unloads of the far edge (and one load).
void BM_DeepJungleEdgeUnload45(benchmark::State& state) {
    DeepWorld w;
    int x = 0;
    for (auto _ : state) {
        x += 16;
        w.streamer->chunks_per_frame = 1;
        w.player->set_global_position(w.streamer->cell_to_world({x, 0}));
        w.tree.step(1);
        state.PauseTiming();
        w.streamer->chunks_per_frame = 64;
        w.tree.step(2);
        state.ResumeTiming();
    }
    state.SetLabel("target < 3 ms for the 45 unloads (one load included)");
}
BENCHMARK(BM_DeepJungleEdgeUnload45)->Unit(benchmark::kMillisecond)->Iterations(20);

// A steady frame in a full window 1,500 cells out: the whole tree's frame (physics, enemies, spawners,
// culler) with 38 monsters round the player (and the camps' own there).
void BM_DeepJungleSteadyFrameFarOut(benchmark::State& state) {
    DeepWorld w;
    w.player->set_global_position(w.streamer->cell_to_world({1500, 0}));
    w.tree.step(40);
    auto* enemies = w.ysort->get_child(1);
    RandomNumberGenerator g(5);
    for (int i = 0; i < 38; ++i) {
        auto made = SceneRegistry::instantiate("res://scenes/entities/enemies/enemy_normal/enemy_normal");
        auto* e = as_node_2d(enemies->add_child(std::move(made)));
        e->set_global_position(w.player->get_global_position() +
                               Vector2(float(g.randf_range(-200, 200)), float(g.randf_range(-120, 120))));
    }
    w.tree.step(2);
    for (auto _ : state) w.tree.step(1);
    state.counters["live_nodes"] = double(count_nodes(w.tree.get_root()));
    state.SetLabel("target < 8 ms (no pets: they come with the pets' issue; no draw list headless)");
}
BENCHMARK(BM_DeepJungleSteadyFrameFarOut)->Unit(benchmark::kMillisecond);

// A 3,000-cell walk out and back along a full window, a chunk a frame: the trees parked in the pool
// afterwards (per pooled scene) and the live nodes against a fresh world at the start. Live nodes leave
// out every node of a parked prop; the camps and the merchant the walk met stay by design (until the
// spawners shut down) and are counted apart.
void BM_DeepJungleWalkOutAndBack(benchmark::State& state) {
    bench_memory::MemoryProbe memory;
    int fresh_nodes = 0, after_nodes = 0, parked_nodes = 0, kept_nodes = 0;
    size_t parked1 = 0, parked2 = 0;
    for (auto _ : state) {
        DeepWorld w;
        int ignored = 0;
        fresh_nodes = count_live_nodes(w.tree.get_root(), &ignored);
        for (int x = 16; x <= 3000; x += 16) {
            w.player->set_global_position(w.streamer->cell_to_world({x, 0}));
            w.tree.step(1);
        }
        for (int x = 3000; x >= 0; x -= 16) {
            w.player->set_global_position(w.streamer->cell_to_world({x, 0}));
            w.tree.step(1);
        }
        w.tree.step(20); // the walk settles: nothing waits to load
        parked1 = w.streamer->get_pool().parked_count(InfiniteGrasslandStreamer::TREE_SCENE);
        parked2 = w.streamer->get_pool().parked_count(InfiniteGrasslandStreamer::TREE2_SCENE);
        parked_nodes = 0;
        after_nodes = count_live_nodes(w.tree.get_root(), &parked_nodes);
        kept_nodes = 0;
        for (AnchorGridSpawner* s :
             {static_cast<AnchorGridSpawner*>(w.camps), static_cast<AnchorGridSpawner*>(w.chests),
              static_cast<AnchorGridSpawner*>(w.merchants)})
            for (Node* n : s->get_spawned_nodes()) kept_nodes += count_nodes(n);
    }
    state.counters["parked_tree"] = double(parked1);
    state.counters["parked_tree2"] = double(parked2);
    state.counters["parked_nodes"] = double(parked_nodes);
    state.counters["live_nodes_fresh"] = double(fresh_nodes);
    state.counters["live_nodes_after_walk"] = double(after_nodes);
    state.counters["kept_camp_chest_merchant_nodes"] = double(kept_nodes);
    memory.report(state);
    state.SetLabel("target: at most 512 parked per pooled scene; live nodes after the walk, less the camps, chests and "
                   "merchants it met (kept by design), as a fresh load");
}
BENCHMARK(BM_DeepJungleWalkOutAndBack)->Unit(benchmark::kMillisecond)->Iterations(1);

struct OtherWorld {
    SceneTree tree;
    Node2D* root = nullptr;
    Node2D* player = nullptr;
    InfiniteOtherWorldStreamer* streamer = nullptr;
    explicit OtherWorld(int64_t seed) {
        root = tree.get_root()->make_child<Node2D>();
        NavigationServer2D::for_node(root)->map_for_world(root);
        auto* ground = root->make_child<TileMapLayer>();
        auto* lava = root->make_child<TileMapLayer>();
        auto* deco = root->make_child<TileMapLayer>();
        auto* nav = root->make_child<TileMapLayer>();
        auto* ysort = root->make_child<Node2D>();
        player = ysort->make_child<Node2D>();
        player->add_to_group(GameGroups::PLAYER);
        streamer = root->make_child<InfiniteOtherWorldStreamer>();
        streamer->generation_seed = seed;
        streamer->setup(ground, deco, nav, ysort, player, lava);
        streamer->begin();
        tree.step(30);
    }
};

// 200 chunk loads of a fixed seed, walking east one chunk column at a time (five loads a column): the
// slowest and the median load.
void BM_OtherWorldChunkLoads(benchmark::State& state) {
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        OtherWorld w(9090);
        times.clear();
        int x = 0;
        state.ResumeTiming();
        while (times.size() < 200) {
            x += 12;
            w.player->set_global_position(w.streamer->cell_to_global({x, 0}));
            for (int i = 0; i < 5; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                w.tree.step(1);
                times.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            }
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["slowest_load_ms"] = times.back();
    state.counters["median_load_ms"] = times[times.size() / 2];
    state.SetLabel("targets: slowest < 2 ms, median < 0.5 ms (a frame with one load each)");
}
BENCHMARK(BM_OtherWorldChunkLoads)->Unit(benchmark::kMillisecond)->Iterations(1);

// The camp and chest spawners' frame over a fully loaded window with a long queue of anchors: every
// anchor of 25 chunks queued again each frame.
void BM_OtherWorldSpawnersFrame(benchmark::State& state) {
    OtherWorld w(9090);
    auto* enemies = w.root->make_child<Node2D>();
    auto* camps_root = w.root->make_child<Node2D>();
    auto* props = w.root->make_child<Node2D>();
    auto* nav = dynamic_cast<TileMapLayer*>(w.root->get_child(3));
    auto* camps = w.root->make_child<OtherWorldCampSpawner>();
    auto* chests = w.root->make_child<OtherWorldTreasureChestSpawner>();
    camps->setup(w.streamer, camps_root, enemies, nav, w.streamer->get_world_seed());
    chests->setup(w.streamer, props, nav, w.streamer->get_world_seed());
    w.player->set_global_position(w.streamer->cell_to_global({400, 0}));
    w.tree.step(40);
    for (auto _ : state) {
        state.PauseTiming();
        camps->scan_loaded_chunks();
        chests->scan_loaded_chunks();
        state.ResumeTiming();
        camps->_process(1.0 / 60.0);
        chests->_process(1.0 / 60.0);
    }
    state.SetLabel("target < 1 ms a frame");
}
BENCHMARK(BM_OtherWorldSpawnersFrame)->Unit(benchmark::kMicrosecond);

// One call of the periodic boss (type pick, instancing, the ring search for open land, registration).
void BM_OtherWorldBossCall(benchmark::State& state) {
    SceneTree tree;
    ItemTemplates::ensure_kinds_registered();
    auto made = std::make_unique<OtherWorldLevel>();
    made->create_player_when_missing = false;
    made->generation_seed = 9090;
    auto* player = made->get_y_sort()->make_child<Node2D>();
    player->set_name("Player");
    player->add_to_group(GameGroups::PLAYER);
    OtherWorldLevel* level = tree.get_root()->add_child(std::move(made));
    tree.step(40);
    int64_t called = 0;
    for (auto _ : state) {
        Enemy* boss = level->try_spawn_cumulative_boss();
        benchmark::DoNotOptimize(boss);
        state.PauseTiming();
        called += boss != nullptr ? 1 : 0;
        if (boss != nullptr) boss->get_parent()->remove_child(boss);
        OtherWorldEnemyUtil::reset_active_bosses();
        state.ResumeTiming();
    }
    state.counters["bosses_called"] = double(called) / double(std::max<int64_t>(1, state.iterations()));
    state.SetLabel("target < 3 ms");
}
BENCHMARK(BM_OtherWorldBossCall)->Unit(benchmark::kMillisecond);

} // namespace
