// Farm figures: a full farm's offline settlement with its profile patch, the home island's frame in which
// its one-second timers fire, eight wandering animals' physics step, and a hen marker asked for its touch
// icon every frame.

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/bench_farm_clock.hpp"
#include "bench/bench_shared_world.hpp"
#include "bench_memory.hpp"
#include "engine/core/files.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/animal/farm_animals.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/farm/farm_plot_marker.hpp"
#include "src/scenes/farm/island_livestock_spawner.hpp"
#include "src/scenes/farm/my_island_farm_visuals.hpp"
#include "src/scenes/farm/ranch_slot_marker.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"

namespace {

using bench_farm::BenchClock;

// The profile and player services and the farm service over a fresh folder, with a full farm: 16 plots
// planted, 9 hens fed, 8 animals growing.
struct FarmBench {
    FarmBench() {
        dir = (std::filesystem::temp_directory_path() / ("quelmor-farm-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        FileAccess::set_user_root(dir);
        FarmTrustedTime::set_source(&clock);
        tree = std::make_unique<SceneTree>();
        Node* root = tree->get_root();
        register_profile_services(root);
        register_core_ui_services(root);
        register_player_services(root);
        add_autoload<FarmManager>(root);
        tree->step(2);
        FarmManager* f = farm();
        const int64_t now = FarmTrustedTime::now_unix();
        f->farm.begin_batch_mutations();
        f->farm.unlocked_plot_count = 16;
        f->farm.unlocked_pen_slots["chicken"] = 9;
        f->farm.unlocked_livestock_slots = 8;
        f->farm.ensure_defaults();
        const char* crops[] = {"wheat", "potato", "carrot", "onion", "tomato", "lettuce"};
        for (int i = 0; i < 16; ++i) f->farm.set_plot(i, crops[i % 6], now - i * 20);
        for (auto& hen : f->farm.animals) {
            hen.fed_until = now + 1'000'000'000;
            hen.last_produce_at = now;
        }
        const char* species[] = {"pig", "cow", "sheep", "chicken"};
        for (int i = 0; i < 8; ++i)
            f->farm.add_livestock({i, species[i % 4], now, now + 1'000'000'000, 0.0, now, true});
        f->farm.end_batch_mutations();
    }
    ~FarmBench() {
        tree.reset();
        FarmTrustedTime::set_source(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    FarmManager* farm() const { return autoload<FarmManager>(); }
    std::string dir;
    BenchClock clock;
    std::unique_ptr<SceneTree> tree;
};

FarmBench& bench() { return bench_shared::world<FarmBench>(); }

void BM_FarmSettleOfflineFullFarm(benchmark::State& state) {
    FarmBench& b = bench();
    FarmManager* farm = b.farm();
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    for (auto _ : state) {
        b.clock.pass(1);
        farm->settle_offline();
    }
    probe.report(state);
    state.SetLabel("target < 50 us (16 plots, 9 hens, 8 animals; the settlement and its profile patch)");
}
BENCHMARK(BM_FarmSettleOfflineFullFarm)->Unit(benchmark::kMicrosecond);

// The frame in which the island's one-second timers fire: each of the 25 markers refreshes on its own
// timer and once more on the farm visuals' timer, and the livestock spawner settles the farm.
void BM_FarmIslandOneSecondTimers(benchmark::State& state) {
    FarmBench& b = bench();
    Node* root = b.tree->get_root();
    auto* level = static_cast<MyIslandScene*>(root->add_child(std::make_unique<MyIslandScene>()));
    b.tree->step(3);
    MyIslandFarmVisuals* visuals = level->get_farm_visuals();
    auto* spawner = dynamic_cast<IslandLivestockSpawner*>(visuals->get_node_or_null("IslandLivestockSpawner"));
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    for (auto _ : state) {
        b.clock.pass(1);
        for (FarmPlotMarker* m : visuals->get_plot_markers()) m->refresh();
        for (RanchSlotMarker* m : visuals->get_slot_markers()) m->refresh();
        visuals->refresh_markers();
        if (spawner != nullptr) spawner->settle_tick();
    }
    probe.report(state);
    state.counters["markers"] = double(visuals->get_plot_markers().size() + visuals->get_slot_markers().size());
    state.SetLabel("target < 1 ms (25 markers, the spawner's settle)");
    level->queue_free();
    b.tree->step(1);
}
BENCHMARK(BM_FarmIslandOneSecondTimers)->Unit(benchmark::kMillisecond);

void BM_FarmEightAnimalsStep(benchmark::State& state) {
    SceneTree tree;
    auto* pen = tree.get_root()->make_child<Node2D>();
    for (int i = 0; i < 8; ++i) {
        Animal* a = i % 2 == 0 ? static_cast<Animal*>(pen->make_child<PigAnimal>())
                               : static_cast<Animal*>(pen->make_child<SheepAnimal>());
        a->setup(i, a->species_id, 0.5, Rect2(-64, -64, 128, 128));
        a->set_position({float(i * 10 - 40), 0.0f});
    }
    tree.step(2);
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    for (auto _ : state) tree.step(1, 1.0 / 60.0);
    probe.report(state);
    state.SetLabel("target < 0.05 ms (8 animals' physics step, the frame's tree walk included)");
}
BENCHMARK(BM_FarmEightAnimalsStep)->Unit(benchmark::kMicrosecond);

// A hen marker as the phone's interaction target: its icon is asked every frame and must not settle
// (which would patch the profile each frame).
void BM_FarmHenMarkerTouchIcon(benchmark::State& state) {
    FarmBench& b = bench();
    auto* hen = b.tree->get_root()->make_child<RanchSlotMarker>();
    b.tree->step(1);
    FarmManager* farm = b.farm();
    const int64_t patches_before = farm->get_profile_patch_count();
    int64_t calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hen->get_mobile_interact_icon());
        ++calls;
    }
    state.counters["profile_patches_per_60_frames"] =
        calls > 0 ? double(farm->get_profile_patch_count() - patches_before) * 60.0 / double(calls) : 0.0;
    state.SetLabel("at most one patch a second: the icon itself patches nothing");
    hen->queue_free();
    b.tree->step(1);
}
BENCHMARK(BM_FarmHenMarkerTouchIcon)->Unit(benchmark::kMicrosecond);

} // namespace
