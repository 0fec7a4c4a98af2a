// The main menu: entering it over a full profile (full backpack, warehouse and planting box), one steady
// menu frame, and granting a gift reply of 20 prizes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_shared_world.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/item_name_catalog.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/tap_gift/tap_gift_reward_service.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

namespace {
using K = ProfileKeys;

// Every slot is filled, with quantities cycling from 1 to 50: index 49 gets 50, index 50 starts
// again at 1, and the last of 240 slots (index 239) gets 40.
Json slots(const char* path, int count) {
    Json out = Json::array();
    for (int i = 0; i < count; ++i) out.push_back({{"item_path", path}, {"quantity", 1 + i % 50}});
    return out;
}

// Construction order matters: the user root is set first, then the profile is written, and only
// then are the services registered and the menu opened, so the save is in place before any of them
// runs.
struct MenuBench {
    MenuBench() {
        // The process id in the name keeps two runs at the same time from sharing, and later
        // deleting, one directory.
        dir = (std::filesystem::temp_directory_path() / ("quelmor-menu-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        FileAccess::set_user_root(dir);
        // The two size entries match the slot counts below, 64 and 240, so neither list is longer
        // than its stated capacity.
        Json profile = {{K::VERSION, 1},
                        {K::COINS, 123456},
                        {K::BACKPACK_SIZE, 64},
                        {K::WAREHOUSE_SIZE, 240},
                        {K::INVENTORY_SLOTS, slots("res://resources/items/wood", 64)},
                        {K::WAREHOUSE_SLOTS, slots("res://resources/items/iron", 240)},
                        {K::PLANTING_BOX_SLOTS, slots("res://resources/items/coal", 32)},
                        {K::PLAYER_LEVEL, 12}};
        ProfileSaveCodec::write_file_text(K::SAVE_PATH, ProfileSaveCodec::stringify_profile(profile));
        tree = std::make_unique<SceneTree>();
        Node* root = tree->get_root();
        register_profile_services(root);
        register_core_ui_services(root);
        register_player_services(root);
        tree->change_scene_to_file(MainMenu::SCENE_PATH);
        // The first entry and its opening frames run here, outside the timed loops.
        tree->step(3);
    }
    ~MenuBench() {
        // The tree goes before its directory. Left to member destruction, it would outlive this
        // body and be torn down after the files were gone.
        tree.reset();
        // With an error code, a failed removal is ignored; the throwing overload could end the
        // process from a destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
    std::unique_ptr<SceneTree> tree;
};

// Callers work on the same tree, so the scene one benchmark leaves behind is where the next one
// starts.
MenuBench& bench() { return bench_shared::world<MenuBench>(); }

// Entering the menu again: the old one leaves, the new one builds, binds the inventories and starts up.
void BM_MainMenuEnterWithAFullProfile(benchmark::State& state) {
    SceneTree& tree = *bench().tree;
    for (auto _ : state) {
        tree.change_scene_to_file(MainMenu::SCENE_PATH);
        tree.step(1);
    }
}
BENCHMARK(BM_MainMenuEnterWithAFullProfile)->Unit(benchmark::kMillisecond);

// A frame of the standing menu.
void BM_MainMenuFrame(benchmark::State& state) {
    SceneTree& tree = *bench().tree;
    // Two untimed frames keep work left over from an earlier scene change out of the measurement.
    tree.step(2);
    for (auto _ : state) tree.step(1);
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

// A gift reply of 20 prizes (coins, items by alias, name and path, unknown names) into fresh inventories.
void BM_GiftReplyOfTwentyPrizes(benchmark::State& state) {
    // Called only for its side effects: the user root and the registered services.
    bench();
    ItemNameCatalog::ensure_loaded();
    Json prizes = Json::array();
    const char* names[] = {"金币", "钻石", "木材", "res://resources/items/iron", "无人知晓"};
    // Each of the five names comes up four times, with numbers from 3 to 22; the third name, at
    // indices 2, 7, 12 and 17, asks for 5, 10, 15 and 20.
    for (int i = 0; i < 20; ++i) prizes.push_back({{"name", names[i % 5]}, {"number", 3 + i}});
    for (auto _ : state) {
        // Each pass needs empty inventories, or earlier grants would pile up and change the work;
        // building them stays off the clock.
        state.PauseTiming();
        auto backpack = std::make_shared<InventoryData>();
        backpack->slot_datas.resize(32);
        auto warehouse = std::make_shared<InventoryData>();
        warehouse->slot_datas.resize(64);
        state.ResumeTiming();
        benchmark::DoNotOptimize(TapGiftRewardService::grant_prizes(prizes, backpack, warehouse));
    }
}
BENCHMARK(BM_GiftReplyOfTwentyPrizes)->Unit(benchmark::kMicrosecond);
} // namespace
