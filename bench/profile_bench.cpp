// Profile store figures for a full game's worth of data (about 2 MB of JSON): an assembled, forced write
// (the file and its folder flushed to disk) with its read-back check of the new file before it replaces the
// save, and a load with its migrations. Also the parse of outside JSON with the depth limit: 200,000 small
// objects in one list (a slot list kept as text, a settings file), which must stay under 50 ms.

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_shared_world.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_migrations.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/tap_gift/tap_gift_reward_service.hpp"

namespace {

Json item_entry(int i) {
    return Json{{"item_path", "res://resources/items/materials/material_" + std::to_string(i % 97) + ".json"},
                {"quantity", 1 + i % 99},
                {"star_level", i % 4},
                {"affix_id", i % 3 == 0 ? "sharp" : ""},
                {"affix_power_mult", 1.0 + (i % 5) * 0.2},
                {"forged_quench_bonuses", {0.2, 0.2}},
                {"display_name", "锋利的长剑"},
                {"locked", i % 7 == 0}};
}

Json slot_list(int count, int seed) {
    Json slots = Json::array();
    for (int i = 0; i < count; ++i) slots.push_back(i % 5 == 4 ? Json() : item_entry(seed + i));
    return slots;
}

// A late-game profile: full containers, many placed chests, chest states, pets, farm and quests.
Json full_profile() {
    Json p = {{"version", 1}, {"coins", 987654}, {"backpack_size", 48}, {"warehouse_size", 64}};
    p["inventory_slots"] = slot_list(48, 0);
    p["equip_slots"] = slot_list(6, 100);
    p["warehouse_slots"] = slot_list(64, 200);
    p["planting_box_slots"] = slot_list(48, 300);
    Json placed = Json::array();
    for (int i = 0; i < 170; ++i) {
        placed.push_back({{"id", "placed_" + std::to_string(i)},
                          {"placeable_id", i % 3 == 0 ? "legendary_storage_chest" : "storage_chest"},
                          {"x", 100.5 * i},
                          {"y", -40.25 * i},
                          {"label", "箱子 " + std::to_string(i)},
                          {"slots", slot_list(i % 3 == 0 ? 64 : 32, i * 13)}});
    }
    p["placed_objects"] = std::move(placed);
    Json chests = Json::object();
    for (int i = 0; i < 60; ++i) chests["chest_" + std::to_string(i)] = slot_list(12, i * 7);
    p["deep_jungle_chest_states"] = chests;
    Json pets = Json::object();
    for (int i = 0; i < 80; ++i) {
        pets["pet_" + std::to_string(i)] = {
            {"kind", "cat"}, {"level", i}, {"xp", i * 100}, {"name", "小猫"}, {"skills", {"bite", "purr", "nap"}},
            {"hunger", 0.5}};
    }
    p["pet_collection"] = {{"pets", pets}, {"active", "pet_3"}};
    Json plots = Json::array();
    for (int i = 0; i < 200; ++i)
        plots.push_back({{"crop", "wheat"}, {"planted_at", 1700000000 + i}, {"stage", i % 4}});
    p["farm_data"] = {{"plots", plots}, {"anchor", 1700000000}};
    Json quests = Json::object();
    for (int i = 0; i < 300; ++i) quests["quest_" + std::to_string(i)] = i % 2 ? "completed" : "active";
    p["quest_states"] = quests;
    return p;
}

struct BenchSetup {
    BenchSetup() {
        dir =
            (std::filesystem::temp_directory_path() / ("quelmor-profile-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        FileAccess::set_user_root(dir);
        profile = full_profile();
    }
    ~BenchSetup() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
    Json profile;
};

BenchSetup& setup() { return bench_shared::world<BenchSetup>(); }

void write_read_back(benchmark::State& state, const char* os_name) {
    OS::set_name_override(os_name);
    SceneTree tree;
    auto* store = tree.get_root()->make_child<ProfileStorageManager>();
    store->write_profile_direct(setup().profile, true);
    const Json inventory = {{"inventory_slots", setup().profile["inventory_slots"]}};
    store->set_write_hooks([&inventory] { return inventory; }, [] { return int64_t(987654); });
    int64_t tick = 0;
    for (auto _ : state) {
        store->get_profile_mutable()["bench_tick"] = ++tick;
        if (!store->flush_full_sync()) state.SkipWithError("write failed");
    }
    state.counters["bytes"] = double(FileAccess::file_size(ProfileKeys::SAVE_PATH));
    OS::set_name_override("");
}

void load_migrate(benchmark::State& state, const char* os_name) {
    OS::set_name_override(os_name);
    SceneTree tree;
    auto* store = tree.get_root()->make_child<ProfileStorageManager>();
    store->write_profile_direct(setup().profile, true);
    for (auto _ : state) {
        store->invalidate_loaded_state();
        store->ensure_loaded();
        benchmark::DoNotOptimize(store->get_profile_mutable().size());
    }
    OS::set_name_override("");
}

// 200,000 objects in one list, empty or with one field, parsed as every reader of outside input does.
void BM_JsonParseTwoHundredThousandObjects(benchmark::State& state) {
    const bool with_field = state.range(0) != 0;
    std::string text = "{\"inventory_slots\":[";
    for (int i = 0; i < 200000; ++i) {
        if (i) text += ',';
        text += with_field ? "{\"quantity\":1}" : "{}";
    }
    text += "]}";
    for (auto _ : state) {
        Json out;
        if (!JsonUtil::parse(text, out)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(out.size());
    }
    state.counters["bytes"] = double(text.size());
}

// A gift reply listing 40,000 prizes: reading its code and its (bounded) prize list, as the panel does.
void BM_GiftReplyWithFortyThousandPrizes(benchmark::State& state) {
    Json many = Json::array();
    for (int i = 0; i < 40000; ++i) many.push_back(Json{{"name", "金币"}, {"number", 1000000000}});
    const std::string reply = Json{{"error", 0}, {"content_obj", many}}.dump();
    LogCapture quiet; // the refusal's log line
    for (auto _ : state) {
        const int64_t code = TapGiftRewardService::get_business_error_code(reply);
        const Json prizes = TapGiftRewardService::parse_prize_entries(reply);
        benchmark::DoNotOptimize(code + int64_t(prizes.size()));
    }
}

// The main thread's part of a forced write (the profile assembled, its text made and hashed, the bytes
// handed to the writer thread) for the late-game profile with its placed chests `range(0)` times over:
// /1 about 2 MB, /10 about 20 MB of text. The disk's part waits outside the timed part.
void BM_ProfileSaveText(benchmark::State& state) {
    const int times = int(state.range(0));
    Json profile = setup().profile;
    Json placed = Json::array();
    for (int t = 0; t < times; ++t)
        for (const Json& chest : setup().profile["placed_objects"]) {
            Json copy = chest;
            copy["id"] = chest["id"].get<std::string>() + "_" + std::to_string(t);
            placed.push_back(std::move(copy));
        }
    profile["placed_objects"] = std::move(placed);
    SceneTree tree;
    auto* store = tree.get_root()->make_child<ProfileStorageManager>();
    store->write_profile_direct(profile, true);
    int64_t tick = 0;
    for (auto _ : state) {
        store->get_profile_mutable()["bench_tick"] = ++tick;
        {
            ProfileStorageManager::BackgroundWrites handed_over([](bool) {});
            if (!store->flush_full_sync()) state.SkipWithError("write failed");
        }
        state.PauseTiming();
        store->wait_for_pending_writes();
        state.ResumeTiming();
    }
    const double bytes = double(FileAccess::file_size(ProfileKeys::SAVE_PATH));
    state.counters["MB"] = bytes / 1e6;
    state.counters["s_per_MB"] =
        benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel("the main thread's part of a forced write; /10 within 10x the time of /1 (linear)");
}

void BM_ProfileAssembleWriteReadBack(benchmark::State& state) { write_read_back(state, "Linux"); }
void BM_ProfileAssembleWriteReadBackPhone(benchmark::State& state) { write_read_back(state, "Android"); }
void BM_ProfileLoadMigrate(benchmark::State& state) { load_migrate(state, "Linux"); }
void BM_ProfileLoadMigratePhone(benchmark::State& state) { load_migrate(state, "Android"); }

} // namespace

// Target < 50 ms for the empty objects (Arg 0); the objects with a field show how it scales with the text.
BENCHMARK(BM_JsonParseTwoHundredThousandObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiftReplyWithFortyThousandPrizes)->Unit(benchmark::kMillisecond);
// Target < 40 ms for the 2 MB desktop profile.
BENCHMARK(BM_ProfileAssembleWriteReadBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileSaveText)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileAssembleWriteReadBackPhone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileLoadMigrate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileLoadMigratePhone)->Unit(benchmark::kMillisecond);
