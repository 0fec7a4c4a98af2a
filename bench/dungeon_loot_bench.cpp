// The dungeon's loot rules: one kill's rolls, the elder's stock, a world chest, the affixed cache's
// first load, the floor picker opening on 250 rows, a cave tick of 20 monsters at intensity 300.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "engine/core/files.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/dungeon/dungeon_loot_tables.hpp"
#include "src/resources/dungeon/dungeon_merchant_stock.hpp"
#include "src/resources/dungeon/exclusive_loot_tables.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/resources/world/jungle_deep_chest_loot.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/levels/mysterious_cave/mysterious_cave_level.hpp"
#include "src/scenes/ui/dungeon_depth_select/dungeon_depth_select.hpp"

namespace {

// The unnamed namespace gives this helper internal linkage, so another source file can define the
// same name without a clash.
double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Does the first-use loading ahead of the timed loops. Item kinds are registered before any table
// is touched, and the fixed seed makes the warm-up rolls repeat from run to run. The 50 rounds of
// rolls and stocks let a spread of random results be loaded, where a single round would reach just
// a few.
void warm_tables() {
    ItemTemplates::ensure_kinds_registered();
    RandomNumberGenerator::global().set_seed(46);
    JungleDeepChestLoot::warm_affixed_cache();
    ExclusiveLootTables::table();
    for (int i = 0; i < 50; ++i) {
        DungeonLootTables::roll_special_drop_at_chance(20, true, 1.0);
        DungeonMerchantStock::build_elder_shop(20);
    }
}

// A boss's death at depth 20: the exclusive roll, the special drop when that gave nothing, the pity piece.
void BM_BossKillRollsDepth20(benchmark::State& state) {
    warm_tables();
    double slowest = 0.0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        // Up to three rolls, depending on the results. An exclusive item that is boss equipment
        // ends the chain after the first call. An exclusive item of another sort skips the special
        // drop but still brings the guaranteed roll. If the first two give nothing, all three run,
        // and the null test comes first so that item.get() is never passed on as null.
        std::shared_ptr<ItemData> item = ExclusiveLootTables::try_roll_for("EnemyBossStoneStatue", true, true, 0.0);
        if (item == nullptr) item = DungeonLootTables::roll_special_drop(20, true);
        if (item == nullptr || !ExclusiveLootTables::is_boss_equipment_item(item.get()))
            benchmark::DoNotOptimize(ExclusiveLootTables::roll_guaranteed_for("EnemyBossStoneStatue"));
        benchmark::DoNotOptimize(item);
        // The counter is in milliseconds while the target is in microseconds: 50 us shows up as
        // 0.05.
        slowest = std::max(slowest, ms_since(t));
    }
    state.counters["slowest_ms"] = slowest;
    state.SetLabel("target < 50 us");
}
BENCHMARK(BM_BossKillRollsDepth20)->Unit(benchmark::kMicrosecond);

// Each iteration builds a whole stock anew from the random sequence, so the time is an average
// over different stocks, at the same depth that warm_tables() uses.
void BM_ElderStockDepth20(benchmark::State& state) {
    warm_tables();
    for (auto _ : state) benchmark::DoNotOptimize(DungeonMerchantStock::build_elder_shop(20));
    state.SetLabel("target < 2 ms");
}
BENCHMARK(BM_ElderStockDepth20)->Unit(benchmark::kMicrosecond);

void BM_JungleChestTier12(benchmark::State& state) {
    warm_tables();
    uint64_t seed = 1;
    for (auto _ : state) {
        // Seeds run 1, 2, 3 and so on, which varies the chests within a run and repeats the same
        // series in the next one.
        RandomNumberGenerator rng(seed++);
        benchmark::DoNotOptimize(JungleDeepChestLoot::generate_slots(12, rng));
    }
    state.SetLabel("target < 0.2 ms");
}
BENCHMARK(BM_JungleChestTier12)->Unit(benchmark::kMicrosecond);

// The first chest of a run loads the affixed folders: here a copy of the packaged data with 200 ready-made
// affixed weapons in it.
void BM_WarmAffixedCache200Templates(benchmark::State& state) {
    namespace fs = std::filesystem;
    // Remembered so that the shared resource root can be put back at the end.
    const std::string packaged = FileAccess::get_res_root();
    // The process id keeps two runs at the same time out of each other's folder.
    const fs::path copy = fs::temp_directory_path() / ("quelmor-loot-bench-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(copy, ec);
    fs::copy(packaged, copy, fs::copy_options::recursive, ec);
    const fs::path dir = copy / "resources/tools/affixed/weapons";
    // Emptied in the copy, not in the packaged data, so that this folder holds nothing but the 200
    // files written below.
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    const char* bases[] = {"weapons/sword/长剑", "weapons/sword/匕首", "weapons/bow/猎弓", "weapons/spear"};
    const char* affixes[] = {"sharp", "light", "heavy", "swift", "vicious"};
    for (int i = 0; i < 200; ++i) {
        // The temporary stream closes at the end of the statement, so each file is complete before
        // the loader reads it. For i = 7 the base is the spear, the affix is "heavy" and the value
        // is 17. Four bases and five affixes give 20 pairs, each used ten times.
        std::ofstream(dir / ("bench_" + std::to_string(i) + ".json"))
            << "{\"class\": \"ItemDataAffixedTool\", \"name\": \"bench\", \"base_tool\": \"res://resources/tools/"
            << bases[i % 4] << "\", \"affix_id\": \"" << affixes[i % 5] << "\", \"value\": " << (10 + i) << "}";
    }
    FileAccess::set_res_root(copy.string());
    ItemTemplates::ensure_kinds_registered();
    for (auto _ : state) {
        state.PauseTiming();
        // The caches are emptied before each iteration; otherwise later iterations could be
        // answered from memory and would not measure a first load.
        JungleDeepChestLoot::clear_cache_for_tests();
        DungeonLootTables::clear_cache_for_tests();
        ResourceLoader::clear_cache();
        state.ResumeTiming();
        JungleDeepChestLoot::warm_affixed_cache();
    }
    // Read before the caches are cleared below. It shows how many weapons the timed load really
    // found.
    state.counters["weapons"] = double(JungleDeepChestLoot::cached_weapon_count());
    // The root goes back first, then the caches are cleared so that nothing loaded from the copy
    // reaches later benchmarks, and the copy is deleted last.
    FileAccess::set_res_root(packaged);
    JungleDeepChestLoot::clear_cache_for_tests();
    DungeonLootTables::clear_cache_for_tests();
    ResourceLoader::clear_cache();
    fs::remove_all(copy, ec);
    state.SetLabel("target < 30 ms");
}
BENCHMARK(BM_WarmAffixedCache200Templates)->Unit(benchmark::kMillisecond)->Iterations(5);

// A tree with the profile, interface and player services, working in a temporary user folder that
// is removed with it.
struct MenuTree {
    std::string dir;
    std::unique_ptr<SceneTree> tree;
    MenuTree() {
        dir =
            (std::filesystem::temp_directory_path() / ("quelmor-picker-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        // Must come before the services are registered, so that they find the temporary folder
        // from the start and not the real user data.
        FileAccess::set_user_root(dir);
        tree = std::make_unique<SceneTree>();
        register_profile_services(tree->get_root());
        register_core_ui_services(tree->get_root());
        register_player_services(tree->get_root());
    }
    ~MenuTree() {
        // The services are destroyed while their folder still exists, and the folder is deleted
        // afterwards. Holding the tree by pointer is what allows this order.
        tree.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_FloorPickerOpen250Rows(benchmark::State& state) {
    MenuTree w;
    // The recorded depth of 250 is what gives the picker its 250 rows; with no PlayerManager
    // registered nothing is recorded.
    if (auto* pm = autoload<PlayerManager>()) pm->record_dungeon_depth(250);
    auto* picker = w.tree->get_root()->add_child(std::make_unique<DungeonDepthSelect>());
    w.tree->step(1);
    for (auto _ : state) {
        picker->open();
        state.PauseTiming();
        // Closing the picker and running a frame stay outside the timing, so each sample is one
        // opening from the closed state.
        picker->close();
        w.tree->step(1);
        state.ResumeTiming();
    }
    state.SetLabel("target < 8 ms");
}
BENCHMARK(BM_FloorPickerOpen250Rows)->Unit(benchmark::kMillisecond);

void BM_CaveTick20AtIntensity300(benchmark::State& state) {
    Time::use_virtual_clock(true);
    ItemTemplates::ensure_kinds_registered();
    SceneTree tree;
    auto made = std::make_unique<MysteriousCaveLevel>();
    made->configure_cave("恐怖洞窟", 300, 1000000);
    // Equal limits take the chance out of the wave size, so each wave is asked for 20 monsters.
    made->min_per_wave = 20;
    made->max_per_wave = 20;
    auto* cave = tree.get_root()->add_child(std::move(made));
    tree.step(2);
    cave->start_waves();
    for (auto _ : state) {
        cave->tick();
        state.PauseTiming();
        // The monsters are removed after each tick, so that every sample starts from an empty
        // cave; otherwise ten ticks could leave 200 behind. The cast spares the node's other
        // children.
        for (Node* n : cave->get_y_sort()->get_children())
            if (dynamic_cast<Enemy*>(n) != nullptr) n->queue_free();
        tree.step(1);
        state.ResumeTiming();
    }
    state.SetLabel("target < 3 ms");
    Time::use_virtual_clock(false);
}
BENCHMARK(BM_CaveTick20AtIntensity300)->Unit(benchmark::kMillisecond);

} // namespace
