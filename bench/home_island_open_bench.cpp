// Opening the home island straight from a saved profile in which every list stands at the most a player
// can place, queue or hatch (a save may hold more; it is read whole): 20 of every placeable kind with full contents,
// the butcher's queues at their caps, a full pet collection and incubator, a farm with every plot, pen slot and
// livestock slot taken, and a backpack and warehouse of the largest size, full. One iteration is one start of the
// game's own start-up into the game scene, until the player stands on the island with everything spawned.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "bench_game_session.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/time.hpp"
#include "engine/main/launch_options.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/game_boot.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"
#include "src/resources/farm/farm_catalog.hpp"
#include "src/resources/farm/farm_data.hpp"
#include "src/resources/pets/pet_collection_data.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/main_scene/game.hpp"

namespace {

using K = ProfileKeys;
constexpr const char* SALMON = "res://resources/items/fish/三文鱼";
constexpr const char* COAL = "res://resources/items/coal";
constexpr int64_t NOW = 1'800'000'000;

Json fish(int i) {
    return Json{{"item_path", SALMON},
                {"quantity", 1},
                {"fish_weight_kg", 1.0 + (i % 40) * 0.1},
                {"fish_length_cm", 30.0 + (i % 25)}};
}
Json coal() { return Json{{"item_path", COAL}, {"quantity", 99}}; }

Json full_slots(int count, bool fishes) {
    Json slots = Json::array();
    for (int i = 0; i < count; ++i) slots.push_back(fishes ? fish(i) : coal());
    return slots;
}

Json placed_objects() {
    struct Kind {
        const char* id;
        const char* realm;
        int slots; // saved slots, 0 for none
        bool fishes;
    };
    const Kind kinds[] = {
        {"storage_chest", "main", 32, false},     {"legendary_storage_chest", "main", 64, false},
        {"armor_stand", "main", 0, false},        {"weapon_rack", "main", 0, false},
        {"fish_barrel", "main", 64, true},        {"teleport_stele", "main", 0, false},
        {"roulette_wheel", "main", 1, false},     {"light_defense_tower", "heaven", 0, false},
        {"light_stone_wall", "heaven", 0, false}, {"light_healing_tower", "heaven", 0, false},
    };
    Json out = Json::array();
    int n = 0;
    for (const Kind& k : kinds) {
        for (int i = 0; i < PlacedObjectManager::MAX_PLACED_PER_TYPE; ++i, ++n) {
            Json record{{"id", std::string(k.id) + "_" + std::to_string(i)},
                        {"placeable_id", k.id},
                        {"x", 300.0 + (n % 20) * 48.0},
                        {"y", 300.0 + (n / 20) * 48.0},
                        {"realm", k.realm}};
            if (k.slots > 0) record["slots"] = full_slots(k.slots, k.fishes);
            if (std::string(k.id) == "armor_stand")
                record["equip_slots"] = Json(size_t(PlacedObjectManager::EQUIP_SLOT_COUNT), nullptr);
            if (std::string(k.id) == "weapon_rack")
                record["weapon_slots"] = Json(size_t(PlacedObjectManager::WEAPON_SLOT_COUNT), nullptr);
            out.push_back(std::move(record));
        }
    }
    return out;
}

Json farm() {
    Json plots = Json::array(), animals = Json::array(), livestock = Json::array();
    for (int i = 0; i < FarmCatalog::MAX_PLOT_COUNT; ++i)
        plots.push_back(Json{{"index", i}, {"crop_id", "wheat"}, {"planted_at", NOW - 100}});
    for (int i = 0; i < FarmCatalog::MAX_CHICKEN_SLOTS; ++i)
        animals.push_back(Json{{"pen_id", FarmCatalog::PEN_CHICKEN},
                               {"slot", i},
                               {"fed_until", NOW + 900},
                               {"last_produce_at", NOW - 60},
                               {"pending_qty", 3}});
    for (int i = 0; i < FarmData::MAX_LIVESTOCK_SLOTS; ++i)
        livestock.push_back(Json{{"slot", i},
                                 {"species", i % 2 ? "cow" : "pig"},
                                 {"born_at", NOW - 1000},
                                 {"fed_until", NOW + 1000},
                                 {"growth_elapsed", 100.0},
                                 {"last_growth_tick", NOW - 10}});
    return Json{{"unlocked_plot_count", FarmCatalog::MAX_PLOT_COUNT},
                {"unlocked_pen_slots", Json{{FarmCatalog::PEN_CHICKEN, FarmCatalog::MAX_CHICKEN_SLOTS}}},
                {"unlocked_livestock_slots", FarmData::MAX_LIVESTOCK_SLOTS},
                {"starter_granted", true},
                {"time_anchor_unix", 0},
                {"plots", plots},
                {"animals", animals},
                {"livestock", livestock}};
}

Json butcher_queues() {
    Json fish_queue = Json::array(), livestock_queue = Json::array();
    for (int i = 0; i < ButcheryQueueManager::MAX_FISH_QUEUE; ++i) {
        Json e = fish(i);
        e["slot_idx"] = i % (ButcheryQueueManager::MAX_SLOT + 1);
        if (i > ButcheryQueueManager::MAX_SLOT) {
            e["source"] = "barrel";
            e["barrel_id"] = "fish_barrel_" + std::to_string(i % PlacedObjectManager::MAX_PLACED_PER_TYPE);
            e["slot_idx"] = i % 64;
        }
        fish_queue.push_back(std::move(e));
    }
    for (int i = 0; i < ButcheryQueueManager::MAX_LIVESTOCK_QUEUE; ++i)
        livestock_queue.push_back(
            Json{{"slot", i}, {"species", i % 2 ? "cow" : "pig"}, {"key", "livestock:" + std::to_string(i)}});
    return Json{{ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE, fish_queue},
                {ButcheryQueueManager::PROFILE_KEY_LIVESTOCK_QUEUE, livestock_queue}};
}

Json pets() {
    Json list = Json::array(), eggs = Json::array();
    for (int i = 0; i < PetCollectionData::MAX_PETS; ++i)
        list.push_back(Json{{"instance_id", "pet" + std::to_string(i)}, {"species_id", "bloodfiend_combat"}});
    for (int i = 0; i < PetCollectionData::MAX_EGGS; ++i)
        eggs.push_back(Json{{"egg_id", "egg" + std::to_string(i)}, {"species_id", "bloodfiend_combat"}});
    return Json{{"pets", list}, {"eggs", eggs}, {"active_pet_ids", Json::array({"pet0", "pet1"})}};
}

Json profile_at_read_limits() {
    Json profile = bench_game::Session::default_profile();
    profile[K::SELECTED_START_LEVEL] = int64_t(PlayerManager::MY_ISLAND);
    profile[K::BACKPACK_SIZE] = K::MAX_INVENTORY_SLOTS;
    profile[K::WAREHOUSE_SIZE] = K::MAX_INVENTORY_SLOTS;
    Json backpack = full_slots(int(K::MAX_INVENTORY_SLOTS), true);
    backpack[0] = Json{{"item_path", PlayerManager::STARTER_LONG_SWORD}, {"quantity", 1}};
    profile[K::INVENTORY_SLOTS] = backpack;
    profile[K::WAREHOUSE_SLOTS] = full_slots(int(K::MAX_INVENTORY_SLOTS), false);
    profile[PlacedObjectManager::PROFILE_KEY_PLACED_OBJECTS] = placed_objects();
    profile["farm_data"] = farm();
    profile["pet_collection"] = pets();
    const Json queues = butcher_queues();
    for (auto it = queues.begin(); it != queues.end(); ++it) profile[it.key()] = it.value();
    return profile;
}

// A profile past the limits that placing, queueing and hatching keep: `times` x 500 more fish barrels,
// x 25,000 queued fish and x 25,000 pets, all of which the reads keep.
Json profile_past_read_limits(int times) {
    Json profile = profile_at_read_limits();
    Json& placed = profile[PlacedObjectManager::PROFILE_KEY_PLACED_OBJECTS];
    for (int i = 0; i < 500 * times; ++i)
        placed.push_back(Json{{"id", "extra_barrel_" + std::to_string(i)},
                              {"placeable_id", "fish_barrel"},
                              {"x", 300.0 + (i % 50) * 24.0},
                              {"y", 900.0 + (i / 50) * 24.0},
                              {"realm", "main"}});
    Json& queue = profile[ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE];
    for (int i = 0; i < 25000 * times; ++i) {
        Json e = fish(i);
        e["slot_idx"] = i % (ButcheryQueueManager::MAX_SLOT + 1);
        queue.push_back(std::move(e));
    }
    Json& pet_list = profile["pet_collection"]["pets"];
    for (int i = 0; i < 25000 * times; ++i)
        pet_list.push_back(Json{{"instance_id", "extra_pet" + std::to_string(i)}, {"species_id", "bloodfiend_combat"}});
    return profile;
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// One start: the game's own start-up into the game scene on the home island, until the player stands
// there and the placed objects are built. `placed_objects`, `spawned_objects` and `nodes` tell what was
// opened. /0: every list at its read limit (target under 1 s); /1 and /2: past them by one and by two
// shares, all kept: the second share costs what the first did (the opening grows with what the profile
// lists, never with its square).
void BM_HomeIslandOpenAtReadLimits(benchmark::State& state) {
    const std::string text = JsonUtil::stringify(state.range(0) == 0 ? profile_at_read_limits()
                                                                     : profile_past_read_limits(int(state.range(0))));
    state.counters["profile_kb"] = double(text.size()) / 1024.0;
    double slowest = 0.0;
    for (auto _ : state) {
        bench_game::TempFolder folder;
        if (!folder.ok()) {
            state.SkipWithError("no temporary user folder could be made");
            return;
        }
        const std::string old_root = FileAccess::get_user_root();
        Time::use_virtual_clock(true);
        Viewport::main().reset();
        FileAccess::set_user_root(folder.path);
        FileAccess::write_text(K::SAVE_PATH, text);
        double ms = 0.0;
        bool opened = false;
        {
            SceneTree tree;
            LaunchOptions options;
            options.headless = true;
            options.scene = Game::SCENE_PATH;
            const auto start = std::chrono::steady_clock::now();
            // Opened: the player stands on the island and its placed objects are built.
            auto spawned = [&tree] { return tree.get_group_members(GameGroups::PLACED_OBJECT).size(); };
            if (game_boot(tree, options).empty()) {
                for (int i = 0; i < 600 && (PlayerBody::live_player() == nullptr || spawned() == 0); ++i) tree.step(1);
                // The frame after: the deferred reads of the services.
                tree.step(1);
                opened = PlayerBody::live_player() != nullptr && spawned() > 0;
            }
            ms = ms_since(start);
            if (opened) {
                if (auto* placed = autoload<PlacedObjectManager>())
                    state.counters["placed_objects"] = double(placed->get_object_count());
                state.counters["nodes"] = double(bench_game::count_nodes(tree.get_root()));
                state.counters["spawned_objects"] = double(spawned());
                game_shutdown(tree);
            }
        }
        FileAccess::set_user_root(old_root);
        Time::use_virtual_clock(false);
        if (!opened) {
            state.SkipWithError("the home island did not open");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        slowest = std::max(slowest, ms);
    }
    state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_HomeIslandOpenAtReadLimits)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
