// Gear rules: building the recipe catalog, a strike's price and affix roll with an exclusion, a star
// upgrade from three wrappers, counting, taking and the pick-up capacity over a 72-slot backpack and a
// 100-slot warehouse, an enhance attempt with its payment, and the cloud import preparation of a profile
// whose backpack holds 72 forged items.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/forge/enhance_service.hpp"
#include "src/resources/forge/forge_catalog.hpp"
#include "src/resources/forge/forge_economy.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/forge/forge_session_store.hpp"
#include "src/resources/items/gear/enhance_economy.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"

namespace {

constexpr const char* SWORD = "res://resources/tools/weapons/sword";

// Registers the kinds on each call, so callers need no set order. The result can be null, which
// the enhance measurement checks for before it uses the magic core.
std::shared_ptr<ItemData> load(const char* path) {
    ItemTemplates::ensure_kinds_registered();
    return ItemTemplates::load_item(path, "bench");
}

// Builds an affixed sword by hand: base tool, template path and affix first, then the quench data.
// The quench count must not be negative, since the cast to size_t would turn it into a huge
// length; callers here pass 0 to 5.
std::shared_ptr<ItemDataAffixedTool> wrapper(const char* affix, int64_t quenches) {
    ItemTemplates::ensure_kinds_registered();
    auto w = std::make_shared<ItemDataAffixedTool>();
    w->base_tool = ItemTemplates::load_as<ItemDataTool>(SWORD, "bench");
    w->template_item_path = SWORD;
    w->affix_id = affix;
    // Each quench gets a bonus of 0.25, so a count of 3 passes {0.25, 0.25, 0.25} and a count of 0
    // passes an empty list.
    ForgeQuality::apply_quench_metadata(w.get(), std::vector<double>(static_cast<size_t>(quenches), 0.25));
    return w;
}

// A 72-slot backpack of mixed forged gear and a 100-slot warehouse whose last slot holds the iron.
struct Grids {
    std::shared_ptr<InventoryData> backpack = std::make_shared<InventoryData>();
    std::shared_ptr<InventoryData> warehouse = std::make_shared<InventoryData>();
    // Member initialisers run before the constructor body, so the iron is already loaded when it
    // is put in the last slot. The same object is later the item that the count, take and capacity
    // calls look for.
    std::shared_ptr<ItemData> iron = load(ForgeInventoryUtil::IRON_PATH);
    Grids() {
        backpack->slot_datas.resize(72);
        warehouse->slot_datas.resize(100);
        const char* affixes[] = {"sharp", "light", "heavy", "swift"};
        // Affixes repeat every 4 slots and quench counts every 5, so 20 combinations pass before
        // one returns: slot 0 is sharp with 0 quenches, slot 19 swift with 4, and slot 20 matches
        // slot 0.
        for (size_t i = 0; i < 72; ++i)
            backpack->slot_datas[i] = std::make_shared<SlotData>(wrapper(affixes[i % 4], int64_t(i % 5)), 1);
        auto wood = load(ForgeInventoryUtil::WOOD_PATH);
        for (size_t i = 0; i < 99; ++i) warehouse->slot_datas[i] = std::make_shared<SlotData>(wood, 50);
        // Iron in the very last slot makes a search from the front pass 72 gear and 99 wood slots,
        // 171 in all, before it meets a match.
        warehouse->slot_datas[99] = std::make_shared<SlotData>(iron, 60);
    }
    // The backpack comes before the warehouse. The list shares both inventories with this object,
    // so what a call takes through it is gone from the grids too.
    ForgeInventoryUtil::InventoryList list() const { return {backpack, warehouse}; }
};

void BM_ForgeBuildRecipes(benchmark::State& state) {
    ItemTemplates::ensure_kinds_registered();
    for (auto _ : state) benchmark::DoNotOptimize(ForgeCatalog::build_recipes().size());
}

void BM_ForgeStrikePriceAndRollWithExclusion(benchmark::State& state) {
    ItemTemplates::ensure_kinds_registered();
    const ForgeRecipeRef recipe = ForgeCatalog::get_recipe_by_id("w_sword");
    // Without the recipe the measurement ends here with an error, before recipe.get() is handed to
    // the price and the roll.
    if (!recipe) return state.SkipWithError("no sword recipe");
    RandomNumberGenerator::global().set_seed(1);
    std::string previous = "sharp";
    for (auto _ : state) {
        benchmark::DoNotOptimize(ForgeEconomy::get_strike_coin_cost(3, recipe.get()));
        // Each result becomes the next roll's exclusion, starting from "sharp", so the excluded
        // affix follows the rolls instead of staying fixed.
        previous = ForgeQuality::roll_affix_on_strike(90, 3, recipe.get(), previous);
    }
}

void BM_StarBuildFromThreeWrappers(benchmark::State& state) {
    // Three copies of the same sword with 0, 2 and 3 quenches. They are built once, outside the
    // timing, and the const list is passed unchanged to each round.
    const std::vector<std::shared_ptr<ItemData>> materials = {wrapper("", 0), wrapper("sharp", 2), wrapper("heavy", 3)};
    RandomNumberGenerator::global().set_seed(2);
    for (auto _ : state) benchmark::DoNotOptimize(EquipStarUtil::build_upgraded_item_from_materials(materials));
}

void BM_InventoryCountAcrossBackpackAndWarehouse(benchmark::State& state) {
    Grids g;
    const auto list = g.list();
    for (auto _ : state) benchmark::DoNotOptimize(ForgeInventoryUtil::count_item_across(list, g.iron.get()));
}

void BM_InventoryTakeAcrossBackpackAndWarehouse(benchmark::State& state) {
    Grids g;
    const auto list = g.list();
    // Holding the stack here keeps it alive even if a take clears its slot. Without the refill
    // below, 60 iron at 5 a round would last 12 rounds.
    const SlotRef last = g.warehouse->slot_datas[99];
    for (auto _ : state) {
        if (!ForgeInventoryUtil::try_consume_priority(list, g.iron.get(), 5)) state.SkipWithError("take refused");
        // Put the stack back as it was for the next round (a write of two pointers).
        last->set_quantity(60);
        g.warehouse->slot_datas[99] = last;
    }
}

void BM_InventoryCapacityAcrossBackpackAndWarehouse(benchmark::State& state) {
    Grids g;
    const auto list = g.list();
    // All 172 slots are filled and one of them holds iron, so there is no empty slot to count as
    // room.
    for (auto _ : state) benchmark::DoNotOptimize(ForgeInventoryUtil::count_pickup_capacity_across(list, g.iron.get()));
}

struct UserFolder {
    std::string dir;
    UserFolder() {
        dir = (std::filesystem::temp_directory_path() / ("quelmor-forge-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        FileAccess::set_user_root(dir);
    }
    ~UserFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_EnhanceAttemptWithPayment(benchmark::State& state) {
    // Declared before the tree, so it is destroyed after it: the folder stays in place until the
    // services in the tree are gone.
    UserFolder folder;
    SceneTree tree;
    register_profile_services(tree.get_root());
    register_player_services(tree.get_root());
    PlayerManager* manager = autoload<PlayerManager>();
    auto core = load(EnhanceEconomy::MAGIC_CORE_PATH);
    if (manager == nullptr || !core) return state.SkipWithError("no player manager or magic core");
    Grids g;
    // Replaces one wood stack, which puts the cores and the iron in the last two slots of the
    // warehouse.
    g.warehouse->slot_datas[98] = std::make_shared<SlotData>(core, 99);
    const SlotRef cores = g.warehouse->slot_datas[98];
    const auto list = g.list();
    auto sword = wrapper("sharp", 2);
    RandomNumberGenerator::global().set_seed(3);
    for (auto _ : state) {
        // Coins and level are set again before each attempt. Otherwise the outcome of one round, a
        // raised level for example, would change what the next one measures.
        manager->coins = 1000000000;
        sword->enhance_level = 9;
        if (!EnhanceService::consume_materials(list, 10)) state.SkipWithError("payment refused");
        benchmark::DoNotOptimize(EnhanceService::try_enhance(sword.get(), false));
        // The core stack is refilled and put back in its slot, so payment in the next round starts
        // from the same 99 whatever this one took.
        cores->set_quantity(99);
        g.warehouse->slot_datas[98] = cores;
    }
}

void BM_ForgeCloudImportPreparation72Slots(benchmark::State& state) {
    ItemTemplates::ensure_kinds_registered();
    Json slots = Json::array();
    const char* affixes[] = {"sharp", "light", "heavy", "swift"};
    for (int i = 0; i < 72; ++i) {
        // Quench counts run from 0 to 5 here, which with four affixes gives 12 different entries,
        // repeated six times over the 72 slots.
        Json entry = ItemPersistence::serialize_item(wrapper(affixes[i % 4], i % 6));
        entry["quantity"] = 1;
        slots.push_back(entry);
    }
    const auto held = wrapper("vicious", 4);
    // The profile carries an active reforge whose item is stored in the session as well as the 72
    // slots, so the preparation meets both. It is const and built before the loop, so serialising
    // the items is not timed.
    const Json profile = {{"inventory_slots", slots},
                          {ForgeSessionStore::PROFILE_KEY,
                           {{"active", true},
                            {"reforge_mode", true},
                            {"reforge_slot_idx", -1},
                            {"reforge_source_serialized", ItemPersistence::serialize_item(held)}}}};
    for (auto _ : state) benchmark::DoNotOptimize(ForgeSessionStore::prepare_profile_for_cloud_import(profile));
}

} // namespace

// The registrations stand outside the unnamed namespace but can still name its functions, which
// stay visible to the rest of this source file.
BENCHMARK(BM_ForgeBuildRecipes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForgeStrikePriceAndRollWithExclusion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StarBuildFromThreeWrappers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InventoryCountAcrossBackpackAndWarehouse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InventoryTakeAcrossBackpackAndWarehouse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InventoryCapacityAcrossBackpackAndWarehouse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnhanceAttemptWithPayment)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForgeCloudImportPreparation72Slots)->Unit(benchmark::kMicrosecond);
