// The frame budget of the whole game: a boss night on the outer island as the real game builds it (the
// game scene, the island level with its streamed chunks, the night tint and lights, the HUD), with 300
// monsters chasing the player, 300 enemy shots in flight and 200 pickups on the ground. One frame is the
// process step, the physics steps and building the frame's draw list. Also the heap that scene holds.
// The same night with crowds of other sizes, and with more of the island loaded.
// And the start-up: from starting the game's process to its first frame of the main menu.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_game_process.hpp"
#include "bench/bench_game_session.hpp"
#include "bench/bench_memory.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/main/launch_options.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/game_boot.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "src/scenes/entities/pick_up_object/pickup_spawner.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/tree/tree.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* NORMAL_ENEMY = "res://scenes/entities/enemies/enemy_normal/enemy_normal";

using bench_game::TempFolder;

using bench_game::write_boss_night_profile;

HealthComponent* find_health(Node* node) {
    for (Node* child : node->get_children())
        if (auto* h = dynamic_cast<HealthComponent*>(child)) return h;
    return nullptr;
}

using bench_game::find_below;

// What a night brings: monsters chasing the player, enemy shots in flight, pickups on the ground, and
// the island's chunks loaded round the player (a radius in chunks; below 0 the level's own).
struct NightCrowd {
    int monsters = 300;
    int shots = 300;
    int pickups = 200;
    int load_radius_chunks = -1;
};

struct BossNight {
    // The folder is the first member, so it is removed last: the tree's own teardown still saves into
    // it. The user root goes back to what it was once the tree is gone, so nothing later writes there.
    struct UserRootBack {
        std::string root = FileAccess::get_user_root();
        ~UserRootBack() { FileAccess::set_user_root(root); }
    };
    TempFolder folder;
    UserRootBack user_root_back;
    // The game's own rolls (the island's seed among them) come from the process's generator, seeded
    // afresh in each process and drawn on by every benchmark before: each night would be a different
    // island, and the crowd sizes compared with one another would each chase the player round other
    // trees, rocks and shores. Every night here rolls from one seed instead, so a row is the same
    // island and the same night in every run of the suite, alone or after the others.
    struct SeededRolls {
        RandomNumberGenerator rng{NIGHT_SEED};
        SeededRolls() { RandomNumberGenerator::set_global(&rng); }
        ~SeededRolls() { RandomNumberGenerator::set_global(nullptr); }
        SeededRolls(const SeededRolls&) = delete;
        SeededRolls& operator=(const SeededRolls&) = delete;
    };
    static constexpr uint64_t NIGHT_SEED = 5;
    SeededRolls seeded_rolls;
    SceneTree tree;
    Node* crowd_parent = nullptr;
    PlayerBody* player = nullptr;
    Vector2 home; // where the player stands
    size_t chunks = 0;

    explicit BossNight(const NightCrowd& crowd = NightCrowd()) {
        Time::use_virtual_clock(true);
        Viewport::main().reset();
        if (!folder.ok()) return;
        write_boss_night_profile(folder.path);
        LaunchOptions options;
        options.headless = true;
        options.scene = Game::SCENE_PATH;
        if (!game_boot(tree, options).empty()) return;
        // The level loads, the chunks round the player stream in, the night's boss rises.
        for (int i = 0; i < 600 && player == nullptr; ++i) {
            tree.step(1);
            for (Node* n : tree.get_nodes_in_group(GameGroups::PLAYER))
                if (auto* body = dynamic_cast<PlayerBody*>(n)) player = body;
        }
        if (player == nullptr) return;
        auto* streamer = find_below<InfiniteGrasslandStreamer>(tree.get_root());
        // The player arrives half a tile from the corner of four chunks, so the crowd would push it to
        // and fro over a chunk's edge and the streamer would load and drop a row of chunks each time
        // inside the timed frames. The night is held in the middle of the player's chunk instead, the
        // island settles round it before anything is timed, and the player holds that spot between the
        // timed frames (see time_night_frames): the crowd pushes it some 100 px in 600 frames.
        if (streamer != nullptr) {
            const int half = streamer->chunk_size_tiles / 2;
            const Vector2i chunk = streamer->cell_to_chunk(streamer->world_to_cell(player->get_global_position()));
            const Vector2i middle(chunk.x * streamer->chunk_size_tiles + half,
                                  chunk.y * streamer->chunk_size_tiles + half);
            player->set_global_position(streamer->cell_to_world(middle));
        }
        tree.advance(3.0);
        if (streamer != nullptr && crowd.load_radius_chunks >= 0) {
            // A step of a few tiles makes the streamer look round again with the new radius.
            streamer->load_radius_chunks = crowd.load_radius_chunks;
            const Vector2 home = player->get_global_position();
            const size_t want = size_t((2 * crowd.load_radius_chunks + 1) * (2 * crowd.load_radius_chunks + 1));
            for (int i = 0; i < 2000 && streamer->get_loaded_chunk_coords().size() != want; ++i) {
                player->set_global_position(home + Vector2(i % 2 == 0 ? 48.0f : 0.0f, 0.0f));
                tree.step(1);
            }
            player->set_global_position(home);
            tree.step(2);
        }
        if (streamer != nullptr) chunks = streamer->get_loaded_chunk_coords().size();
        // The player stands through the whole benchmark.
        if (HealthComponent* health = find_health(player)) {
            health->set_max_health(1000000000);
            health->set_current_health(1000000000);
        }
        auto sorted = tree.get_nodes_in_group(GameGroups::YSORT);
        crowd_parent = sorted.empty() ? player->get_parent() : sorted.front();
        const Vector2 centre = player->get_global_position();
        home = centre;
        RandomNumberGenerator rng(5);
        // A crowd larger than the boss night's spreads wider, at the same density.
        const float spread = std::sqrt(std::max(1.0f, float(crowd.monsters) / 300.0f));
        for (int i = 0; i < crowd.monsters; ++i) {
            auto scene = SceneRegistry::instantiate(NORMAL_ENEMY);
            auto* enemy = dynamic_cast<Enemy*>(scene.get());
            if (enemy == nullptr) break;
            const float a = float(rng.randf_range(0.0, 6.283)), r = float(rng.randf_range(160.0, 420.0)) * spread;
            enemy->set_position(centre + Vector2(std::cos(a) * r, std::sin(a) * r));
            enemy->aggro_range = 4000.0;
            crowd_parent->add_child(std::move(scene));
        }
        for (int i = 0; i < crowd.shots; ++i) {
            auto shot = std::make_unique<EnemyProjectile>();
            const float a = float(rng.randf_range(0.0, 6.283)), r = float(rng.randf_range(120.0, 400.0));
            shot->set_position(centre + Vector2(std::cos(a) * r, std::sin(a) * r));
            // Across the screen, round the player rather than into it.
            shot->direction = Vector2(-std::sin(a), std::cos(a));
            shot->speed = 40.0;
            shot->lifetime = 1000.0;
            crowd_parent->add_child(std::move(shot));
        }
        auto wood = ItemTemplates::load_item(Tree::WOOD_ITEM, "bench");
        for (int i = 0; i < crowd.pickups; ++i) {
            const float a = float(rng.randf_range(0.0, 6.283)), r = float(rng.randf_range(150.0, 450.0));
            PickupSpawner::spawn_scattered(crowd_parent, centre + Vector2(std::cos(a) * r, std::sin(a) * r), wood, 1,
                                           rng);
        }
        tree.advance(1.0);
    }
    ~BossNight() {
        if (folder.ok()) game_shutdown(tree);
        Time::use_virtual_clock(false);
    }
    size_t count(const char* group) const { return tree.get_nodes_in_group(group).size(); }
};

// Whether the night stands: its temporary folder was made and the game scene brought the player onto the
// island. Otherwise the benchmark stops with the reason.
bool night_ready(benchmark::State& state, const BossNight& night) {
    if (!night.folder.ok()) {
        state.SkipWithError("no temporary user folder could be made");
        return false;
    }
    if (night.player == nullptr) {
        state.SkipWithError("the game scene brought no player onto the island");
        return false;
    }
    return true;
}

// Times `state`'s iterations of whole frames (the tree's step and the draw list) of `night`; answers
// the slowest frame in ms. Between frames, untimed, the player is put back where it stands, so the
// crowd never pushes it into the next chunk (whose streaming is measured by the island's own benches).
// `probe`, when given, counts allocations from the first timed frame on: the untimed first build, which
// records every item's drawing for the first time, is no frame of the night.
double time_night_frames(benchmark::State& state, BossNight& night, bench_memory::MemoryProbe* probe = nullptr) {
    CanvasRenderer renderer;
    DrawList list;
    renderer.build(night.tree.get_root(), list);
    if (probe != nullptr) probe->start_loop();
    double slowest = 0.0;
    for (auto _ : state) {
        night.player->set_global_position(night.home);
        const auto start = std::chrono::steady_clock::now();
        night.tree.step(1);
        renderer.build(night.tree.get_root(), list);
        benchmark::DoNotOptimize(list.canvases.data());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        slowest = std::max(slowest, ms);
    }
    return slowest;
}

void BM_BossNightFrame(benchmark::State& state) {
    bench_memory::MemoryProbe probe;
    BossNight night;
    if (!night_ready(state, night)) return;
    const double slowest = time_night_frames(state, night, &probe);
    probe.report(state);
    state.counters["slowest_ms"] = slowest;
    state.counters["enemies"] = double(night.count(GameGroups::ENEMY));
    state.counters["pickups"] = double(night.count(GameGroups::PICKUP));
    double shots = 0;
    for (Node* child : night.crowd_parent->get_children()) shots += dynamic_cast<EnemyProjectile*>(child) != nullptr;
    state.counters["shots"] = shots;
    state.counters["bosses"] = double(night.count(GameGroups::ISLAND_BOSS));
    state.SetLabel("300 monsters, 300 shots, 200 pickups, the island at night with the HUD; target median < 1.5 ms, "
                   "slowest frame < 3 ms");
}
BENCHMARK(BM_BossNightFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

// The cost of a crowd alone: n monsters chasing the player round the island's trees and rocks at night,
// no shots and no pickups. The cost grows with the monsters and their near neighbours, not with the
// square of the crowd.
void BM_CrowdScaling(benchmark::State& state) {
    NightCrowd crowd;
    crowd.monsters = int(state.range(0));
    crowd.shots = 0;
    crowd.pickups = 0;
    BossNight night(crowd);
    if (!night_ready(state, night)) return;
    state.counters["slowest_ms"] = time_night_frames(state, night);
    state.counters["enemies"] = double(night.count(GameGroups::ENEMY));
    switch (crowd.monsters) {
    case 300: state.SetLabel("target < 1.0 ms"); break;
    case 1000: state.SetLabel("target < 4 ms, within 3.4x of /300"); break;
    default: state.SetLabel("the small crowd the others are measured against"); break;
    }
}
BENCHMARK(BM_CrowdScaling)->Arg(100)->Arg(300)->Arg(1000)->Iterations(300)->Unit(benchmark::kMillisecond);

// The boss night with 9, 49 or 169 chunks of the island loaded round the player: what lies off screen
// costs next to nothing.
void BM_WorldSizeNight(benchmark::State& state) {
    const int chunks = int(state.range(0));
    NightCrowd crowd;
    crowd.load_radius_chunks = chunks >= 169 ? 6 : chunks >= 49 ? 3 : 1;
    BossNight night(crowd);
    if (!night_ready(state, night)) return;
    if (night.chunks != size_t(chunks)) {
        state.SkipWithError("the island did not load the chunks asked for");
        return;
    }
    state.counters["slowest_ms"] = time_night_frames(state, night);
    state.counters["chunks"] = double(night.chunks);
    state.counters["nodes"] = double(ObjectDB::live_count());
    state.SetLabel(chunks == 9 ? "the night the others are measured against" : "target within 1.3x of /9");
}
BENCHMARK(BM_WorldSizeNight)->Arg(9)->Arg(49)->Arg(169)->Iterations(300)->Unit(benchmark::kMillisecond);

using bench_game::game_binary;

// A start benchmark's two needs: the game built beside it and a fresh user folder; false, with the benchmark
// skipped and why, when one is missing.
bool can_start_the_game(benchmark::State& state, const std::string& binary, const TempFolder& temp) {
    if (!fs::exists(binary)) {
        state.SkipWithError("the game binary is not built beside the benchmarks");
        return false;
    }
    if (!temp.ok()) {
        state.SkipWithError("no temporary user folder could be made");
        return false;
    }
    return true;
}

// Runs the game's process once with `args` in the user folder `folder` under SDL's dummy drivers (see
// bench_game::run_game_process); `env` is set over them.
bool run_game_once(const std::string& binary, const std::vector<std::string>& args, const std::string& folder,
                   long* max_rss_kb = nullptr, std::vector<std::string> env = {}) {
    env.insert(env.begin(), {"QUELMOR_USER_DIR=" + folder, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    return bench_game::run_game_process(binary, args, env, max_rss_kb);
}

// Starts the game's process headless for one frame with `scene` (empty: the default start) in a fresh
// user folder, as many times as the state asks; false when a run failed. `offscreen`: drawn by the
// offscreen backend at the window's size instead, the frame read back and saved uncompressed in the
// folder (a window shows its frame; compressing a picture of it is no part of starting).
// `first_ms`, when given, takes the time of a first run made before the timed ones (a cold user folder),
// so the timed runs are all later starts.
bool time_game_starts(benchmark::State& state, const char* scene, bool offscreen = false, double* first_ms = nullptr) {
    const std::string binary = game_binary();
    const TempFolder temp;
    if (!can_start_the_game(state, binary, temp)) return false;
    const std::string& folder = temp.path;
    std::vector<std::string> args = {"--frames", "1"};
    if (offscreen) {
        args.emplace_back("--screenshot");
        args.emplace_back(folder + "/first_frame.bmp");
    } else {
        args.emplace_back("--headless");
    }
    if (scene != nullptr) {
        args.emplace_back("--scene");
        args.emplace_back(scene);
    }
    if (first_ms != nullptr) {
        // The cold start (the art rasterised and kept on disk) on its own, outside the timed starts.
        const auto start = std::chrono::steady_clock::now();
        if (!run_game_once(binary, args, folder)) {
            state.SkipWithError("the game did not start");
            return false;
        }
        *first_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    for (auto _ : state) {
        if (!run_game_once(binary, args, folder)) {
            state.SkipWithError("the game did not start");
            return false;
        }
    }
    return true;
}

// Process start to the first frame of the main menu: the game started on the menu, headless, one frame.
void BM_StartUpToMainMenu(benchmark::State& state) {
    if (time_game_starts(state, MainMenu::SCENE_PATH))
        state.SetLabel("process start to the menu's first frame, warm disk; target < 1 s");
}
BENCHMARK(BM_StartUpToMainMenu)->Iterations(5)->Unit(benchmark::kMillisecond);

// The same start drawn as a window draws it: the offscreen backend at the window's 1500 x 900, the menu's
// first frame rasterised, read back and written out. The user folder is kept across the runs: an untimed
// first run rasterises the art and keeps it on disk (`first_start_ms`), and the timed ones start as a
// player's later starts do.
void BM_StartUpToMainMenuOffscreen(benchmark::State& state) {
    double first_ms = 0.0;
    if (!time_game_starts(state, MainMenu::SCENE_PATH, true, &first_ms)) return;
    state.counters["first_start_ms"] = first_ms;
    state.SetLabel("process start to the menu's first frame drawn at 1500x900; target < 150 ms");
}
BENCHMARK(BM_StartUpToMainMenuOffscreen)->Iterations(5)->Unit(benchmark::kMillisecond);

// Process start to the first headless frame of the default start (no scene named), warm disk.
void BM_StartUpToFirstFrame(benchmark::State& state) {
    if (time_game_starts(state, nullptr)) state.SetLabel("process start to the first headless frame; target < 30 ms");
}
BENCHMARK(BM_StartUpToFirstFrame)->Iterations(10)->Unit(benchmark::kMillisecond);

// Process start to the main menu's first frame shown in a window: the window backend under SDL's dummy
// video driver (its renderer, its first present), no screenshot. The user folder is kept across the runs,
// so after an untimed first run (`first_start_ms`) every start reads the art back from user://cache/art.
void BM_StartUpToMainMenuWindow(benchmark::State& state) {
    const std::string binary = game_binary();
    const TempFolder temp;
    if (!can_start_the_game(state, binary, temp)) return;
    const std::vector<std::string> args = {"--frames", "1", "--scene", MainMenu::SCENE_PATH};
    auto start = std::chrono::steady_clock::now();
    if (!run_game_once(binary, args, temp.path)) {
        state.SkipWithError("the game did not start in a window");
        return;
    }
    state.counters["first_start_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state) {
        if (!run_game_once(binary, args, temp.path)) {
            state.SkipWithError("the game did not start in a window");
            return;
        }
    }
    state.SetLabel("process start to the menu's first frame in a window (dummy video driver), warm art cache; "
                   "target < 150 ms");
}
BENCHMARK(BM_StartUpToMainMenuWindow)->Iterations(5)->Unit(benchmark::kMillisecond);

// A 10 MB profile: 60,000 pets and a butcher's queue of 50,000 fish beside the starting profile.
std::string large_profile_text() {
    Json profile = bench_game::Session::default_profile();
    Json pets = Json::array();
    for (int i = 0; i < 60000; ++i)
        pets.push_back(Json{{"instance_id", "pet" + std::to_string(i)}, {"species_id", "bloodfiend_combat"}});
    profile["pet_collection"] =
        Json{{"pets", pets}, {"eggs", Json::array()}, {"active_pet_ids", Json::array({"pet0", "pet1"})}};
    Json queue = Json::array();
    for (int i = 0; i < 50000; ++i)
        queue.push_back(Json{{"item_path", "res://resources/items/fish/三文鱼"},
                             {"quantity", 1},
                             {"fish_weight_kg", 1.0 + (i % 40) * 0.1},
                             {"fish_length_cm", 30.0 + (i % 25)},
                             {"slot_idx", i % 8}});
    profile["butcher_fish_queue"] = queue;
    return JsonUtil::stringify(profile);
}

// Process start to the main menu's first frame (headless) on a folder holding a 10 MB profile, written
// anew before each start: the save is read and parsed once and every service reads its part of the
// profile in place. The time is the first frame's start as the game's frame log stamps it on the
// monotonic clock (the run's shutdown save is not counted); `whole_run_ms` the process from start to end.
void BM_StartUpWithLargeProfile(benchmark::State& state) {
    const std::string binary = game_binary();
    const TempFolder temp;
    if (!can_start_the_game(state, binary, temp)) return;
    const std::string text = large_profile_text();
    const std::string save = temp.path + "/player_inventory_save.json";
    const std::string log = temp.path + "/frames.txt";
    const std::vector<std::string> args = {"--headless", "--frames", "1", "--scene", MainMenu::SCENE_PATH};
    double whole_ms = 0.0;
    for (auto _ : state) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(temp.path, ec)) fs::remove_all(entry.path(), ec);
        std::ofstream(save, std::ios::binary) << text;
        const auto start = std::chrono::steady_clock::now();
        const bool ran = run_game_once(binary, args, temp.path, nullptr, {"QUELMOR_FRAME_LOG=" + log});
        whole_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The first frame's line: its start in seconds of the steady (monotonic) clock.
        std::ifstream frames(log);
        std::string line;
        double first_s = -1.0;
        while (ran && std::getline(frames, line))
            if (!line.empty() && line[0] != '#') {
                std::sscanf(line.c_str(), "%*d %lf", &first_s);
                break;
            }
        if (first_s < 0.0) {
            state.SkipWithError("the game did not start on the large profile");
            return;
        }
        const double since_start_s = first_s - std::chrono::duration<double>(start.time_since_epoch()).count();
        state.SetIterationTime(since_start_s);
    }
    state.counters["profile_MB"] = double(text.size()) / 1e6;
    state.counters["whole_run_ms"] = whole_ms / double(state.iterations());
    state.SetLabel("process start to the menu's first frame with a 10 MB profile; target < 400 ms");
}
BENCHMARK(BM_StartUpWithLargeProfile)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Runs the game's process once per iteration on a fresh fifth-night profile with `args` and reports the
// peak resident set it reached (`peak_resident_MB`) under `label`; `what` names the run in a skip.
void peak_resident_of_the_night(benchmark::State& state, const std::vector<std::string>& args, const char* what,
                                const char* label) {
    const std::string binary = game_binary();
    const TempFolder temp;
    if (!can_start_the_game(state, binary, temp)) return;
    {
        const std::string root = FileAccess::get_user_root();
        write_boss_night_profile(temp.path);
        FileAccess::set_user_root(root);
    }
    std::vector<std::string> run_args = args;
    for (std::string& a : run_args)
        if (a == "@TEMP@/night.png") a = temp.path + "/night.png";
    long peak_kb = 0;
    for (auto _ : state) {
        long kb = 0;
        if (!run_game_once(binary, run_args, temp.path, &kb)) {
            state.SkipWithError((std::string("the game did not run the night") + what).c_str());
            return;
        }
        peak_kb = std::max(peak_kb, kb);
    }
    state.counters["peak_resident_MB"] = double(peak_kb) / 1024.0;
    state.SetLabel(label);
}

// The resident memory a window holds on a boss night: the game's process from start to the 3,000th frame
// of the fifth night on the island, drawn by the offscreen backend at the window's 1500 x 900 (the
// night's art rasterised as a window rasterises it), its peak resident set taken when it ends.
void BM_BossNightPeakResidentOffscreen(benchmark::State& state) {
    peak_resident_of_the_night(
        state, {"--frames", "3000", "--screenshot", "@TEMP@/night.png", "--scene", Game::SCENE_PATH}, "",
        "3,000 frames of the fifth night drawn offscreen at 1500x900; target peak_resident_MB < 120");
}
BENCHMARK(BM_BossNightPeakResidentOffscreen)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same night in a window: the window backend under SDL's dummy video driver at the window size the
// settings give, 1,200 frames on the wall clock, its peak resident set taken when it ends. With the
// offscreen run's figure beside it, what the window's renderer adds is told apart from the night's own.
void BM_BossNightPeakResidentWindow(benchmark::State& state) {
    peak_resident_of_the_night(
        state, {"--frames", "1200", "--scene", Game::SCENE_PATH}, " in a window",
        "1,200 frames of the fifth night in a window (dummy video driver); target peak_resident_MB < 120");
}
BENCHMARK(BM_BossNightPeakResidentWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
