// The whole game at once, booted as the player starts it (the game scene on a temporary user folder):
// a frame of the deep jungle with its full window of chunks, a frame of the home island with every
// station and 40 placed objects, every level swap, every workshop panel's opening, and an hour of mixed
// modes on the virtual clock (the heap's peak in its first and its last ten minutes, the tree's nodes at
// each return to the hub).
//   build/release/quelmor_bench --benchmark_filter=GameModes
// QUELMOR_SOAK_MINUTES shortens the hour (a whole number of ten-minute rounds, at least two).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_game_session.hpp"
#include "bench/bench_memory.hpp"
#include "engine/core/rng.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/control.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/interactable/placed_armor_stand/placed_armor_stand.hpp"
#include "src/scenes/interactable/placed_weapon_rack/placed_weapon_rack.hpp"
#include "src/scenes/levels/level.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/main_scene/game_level_queries.hpp"
#include "src/scenes/levels/main_scene/game_links.hpp"
#include "src/scenes/levels/main_scene/game_overlay_host.hpp"
#include "src/scenes/levels/main_scene/level_transition_service.hpp"

namespace {

using Entry = LevelTransitionService::Entry;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One whole frame: the tree's step and the draw list.
struct FrameTimer {
    CanvasRenderer renderer;
    DrawList list;
    double frame(SceneTree& tree) {
        const auto start = Clock::now();
        tree.step(1);
        renderer.build(tree.get_root(), list);
        benchmark::DoNotOptimize(list.canvases.data());
        return ms_since(start);
    }
};

struct SwapTiming {
    bool done = false;
    int frames = 0;
    double total_ms = 0.0;   // every frame from the request until the new level plays
    double slowest_ms = 0.0; // the longest of them: the hitch a player sees
};

// Asks for a level change and runs frames until it has finished (20 s of game time at most).
SwapTiming swap(bench_game::Session& s, FrameTimer& timer, Entry entry, const std::string& kind = "",
                int64_t floor = 0) {
    SwapTiming t;
    LevelTransitionService& transitions = s.game->transitions();
    const auto start = Clock::now();
    const bool began = transitions.begin(entry, kind, floor);
    t.total_ms = t.slowest_ms = ms_since(start);
    if (!began) return t;
    for (int i = 0; i < 1200 && (transitions.is_running() || s.game->is_level_transitioning); ++i) {
        const double ms = timer.frame(s.tree);
        t.total_ms += ms;
        t.slowest_ms = std::max(t.slowest_ms, ms);
        ++t.frames;
    }
    t.done = !transitions.is_running() && !s.game->is_level_transitioning;
    // The new level's first frames settle (the player placed, the streamers' first look round).
    for (int i = 0; i < 5; ++i) {
        const double ms = timer.frame(s.tree);
        t.total_ms += ms;
        t.slowest_ms = std::max(t.slowest_ms, ms);
    }
    s.keep_player_standing();
    return t;
}

struct Destination {
    const char* name;
    Entry entry;
    const char* kind;
};

// Every level a player reaches from the hub, and the way back.
constexpr Destination DESTINATIONS[] = {
    {"dungeon", Entry::DUNGEON, ""},         {"home_island", Entry::RETURN_TO_MY_ISLAND, ""},
    {"deep_jungle", Entry::DEEP_JUNGLE, ""}, {"other_world", Entry::OTHER_WORLD, ""},
    {"sky_realm", Entry::HEAVEN, ""},        {"cave", Entry::CAVE, "mysterious"},
    {"mine", Entry::MINE, "iron"},
};
constexpr int DESTINATION_COUNT = int(sizeof(DESTINATIONS) / sizeof(DESTINATIONS[0]));

// A swap to the destination and one back to the hub; the benchmark's time is the slower swap's frames.
void BM_GameModesLevelSwap(benchmark::State& state) {
    const Destination& dest = DESTINATIONS[state.range(0)];
    state.SetLabel(dest.name);
    bench_game::Session s;
    if (!s.ready(state)) return;
    FrameTimer timer;
    double slowest = 0.0, worst_total = 0.0, worst_there = 0.0, worst_back = 0.0;
    for (auto _ : state) {
        const SwapTiming there = swap(s, timer, dest.entry, dest.kind);
        const SwapTiming back = swap(s, timer, Entry::RETURN_TO_HUB);
        if (!there.done || !back.done) {
            state.SkipWithError("the swap did not finish within 20 s of game time");
            return;
        }
        slowest = std::max({slowest, there.slowest_ms, back.slowest_ms});
        worst_total = std::max({worst_total, there.total_ms, back.total_ms});
        worst_there = std::max(worst_there, there.total_ms);
        worst_back = std::max(worst_back, back.total_ms);
        state.SetIterationTime(std::max(there.total_ms, back.total_ms) / 1000.0);
        state.counters["frames"] = there.frames;
    }
    state.counters["slowest_frame_ms"] = slowest;
    state.counters["worst_swap_ms"] = worst_total;
    state.counters["there_ms"] = worst_there;
    state.counters["back_ms"] = worst_back;
}
BENCHMARK(BM_GameModesLevelSwap)
    ->DenseRange(0, DESTINATION_COUNT - 1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The way back to the hub from a deep jungle that was played long enough to build its whole window (45 by
// 45 chunks, some 90,000 nodes): every frame from the request until the hub plays, and the slowest of
// them. Then the frames that follow, while what the jungle left is freed (`after_slowest_ms`).
void BM_GameModesLevelSwapFromFullJungle(benchmark::State& state) {
    bench_game::Session s;
    if (!s.ready(state)) return;
    FrameTimer timer;
    double slowest = 0.0, after_slowest = 0.0;
    double nodes = 0.0;
    for (auto _ : state) {
        if (!swap(s, timer, Entry::DEEP_JUNGLE).done) {
            state.SkipWithError("the deep jungle did not open");
            return;
        }
        for (int i = 0; i < 400; ++i) timer.frame(s.tree);
        s.keep_player_standing();
        nodes = double(bench_game::count_nodes(s.tree.get_root()));
        const SwapTiming back = swap(s, timer, Entry::RETURN_TO_HUB);
        if (!back.done) {
            state.SkipWithError("the swap did not finish within 20 s of game time");
            return;
        }
        state.SetIterationTime(back.total_ms / 1000.0);
        slowest = std::max(slowest, back.slowest_ms);
        for (int i = 0; i < 120; ++i) after_slowest = std::max(after_slowest, timer.frame(s.tree));
    }
    state.counters["slowest_frame_ms"] = slowest;
    state.counters["after_slowest_ms"] = after_slowest;
    state.counters["nodes_in_jungle"] = nodes;
}
BENCHMARK(BM_GameModesLevelSwapFromFullJungle)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// The deep jungle opened from the hub, the player moved far out of the start's clearing and 600 frames
// run while its window of chunks fills round the standing player; answers the player (null: skipped).
PlayerBody* far_out_in_the_jungle(benchmark::State& state, bench_game::Session& s, FrameTimer& timer) {
    if (!swap(s, timer, Entry::DEEP_JUNGLE).done) {
        state.SkipWithError("the deep jungle did not open");
        return nullptr;
    }
    PlayerBody* player = s.game->get_player();
    if (player == nullptr) {
        state.SkipWithError("no player in the deep jungle");
        return nullptr;
    }
    player->set_global_position(player->get_global_position() + Vector2(1600.0f, 1200.0f));
    for (int i = 0; i < 600; ++i) timer.frame(s.tree);
    return player;
}

// The deep jungle with every chunk of its window loaded round the player, far from the start.
void BM_GameModesDeepJungleFrame(benchmark::State& state) {
    bench_memory::MemoryProbe probe;
    bench_game::Session s;
    if (!s.ready(state)) return;
    FrameTimer timer;
    PlayerBody* player = far_out_in_the_jungle(state, s, timer);
    if (player == nullptr) return;
    s.keep_player_standing();
    state.counters["nodes"] = double(bench_game::count_nodes(s.tree.get_root()));
    double slowest = 0.0;
    probe.start_loop();
    for (auto _ : state) slowest = std::max(slowest, timer.frame(s.tree));
    state.counters["slowest_ms"] = slowest;
    probe.report(state);
}
BENCHMARK(BM_GameModesDeepJungleFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

// Input in the deep jungle far out with its full window of chunks (some 90,000 nodes): a key pressed or
// let go and the pointer moved, each through the whole input path (the state, the tree's two passes and
// the GUI between them). The benchmark's time is the pair; each kind has its own counter (mean and the
// slowest), and the first pair after the level loaded is counted apart.
void BM_InputEventDeepJungle(benchmark::State& state) {
    bench_game::Session s;
    if (!s.ready(state)) return;
    FrameTimer timer;
    PlayerBody* player = far_out_in_the_jungle(state, s, timer);
    if (player == nullptr) return;
    s.keep_player_standing();
    state.counters["nodes"] = double(bench_game::count_nodes(s.tree.get_root()));
    Input& input = Input::get_singleton();
    // The first key and pointer events after the level loaded, apart: once a process they meet the nodes
    // of a class without its own QM_CLASS line (the others are known not to listen from the moment they
    // join the tree). Each kind also counts the nodes the tree's passes entered for it.
    {
        InputEventKey key(Key::F9, true), up(Key::F9, false);
        InputEventMouseMotion motion(Vector2(280, 190), Vector2(4, 3));
        uint64_t entered = s.tree.get_input_nodes_visited();
        auto t0 = Clock::now();
        input.parse_input_event(key);
        state.counters["first_key_ms"] = ms_since(t0);
        state.counters["first_key_nodes"] = double(s.tree.get_input_nodes_visited() - entered);
        entered = s.tree.get_input_nodes_visited();
        t0 = Clock::now();
        input.parse_input_event(motion);
        state.counters["first_motion_ms"] = ms_since(t0);
        state.counters["first_motion_nodes"] = double(s.tree.get_input_nodes_visited() - entered);
        input.parse_input_event(up);
    }
    double key_total = 0.0, key_slowest = 0.0, motion_total = 0.0, motion_slowest = 0.0;
    uint64_t key_nodes = 0, motion_nodes = 0;
    int64_t n = 0;
    bool down = false;
    for (auto _ : state) {
        // A key the game binds to nothing, so the event travels every pass to the end.
        down = !down;
        InputEventKey key(Key::F9, down);
        const uint64_t k_entered = s.tree.get_input_nodes_visited();
        const auto k0 = Clock::now();
        input.parse_input_event(key);
        const double key_ms = ms_since(k0);
        const uint64_t m_entered = s.tree.get_input_nodes_visited();
        key_nodes += m_entered - k_entered;
        InputEventMouseMotion motion(Vector2(float(300 + (n % 7) * 40), float(200 + (n % 5) * 30)), Vector2(4, 3));
        const auto m0 = Clock::now();
        input.parse_input_event(motion);
        const double motion_ms = ms_since(m0);
        motion_nodes += s.tree.get_input_nodes_visited() - m_entered;
        key_total += key_ms;
        motion_total += motion_ms;
        key_slowest = std::max(key_slowest, key_ms);
        motion_slowest = std::max(motion_slowest, motion_ms);
        ++n;
        state.SetIterationTime((key_ms + motion_ms) / 1000.0);
    }
    if (down) {
        InputEventKey up(Key::F9, false);
        input.parse_input_event(up);
    }
    state.counters["key_ms"] = n > 0 ? key_total / double(n) : 0.0;
    state.counters["key_slowest_ms"] = key_slowest;
    state.counters["motion_ms"] = n > 0 ? motion_total / double(n) : 0.0;
    state.counters["motion_slowest_ms"] = motion_slowest;
    // The nodes the tree's passes entered for each kind of event: the listeners and the branches above them.
    state.counters["key_nodes"] = n > 0 ? double(key_nodes) / double(n) : 0.0;
    state.counters["motion_nodes"] = n > 0 ? double(motion_nodes) / double(n) : 0.0;
    state.SetLabel("target < 0.2 ms a key event and < 0.2 ms a pointer motion");
}
BENCHMARK(BM_InputEventDeepJungle)->Iterations(400)->UseManualTime()->Unit(benchmark::kMillisecond);

// Walking the deep jungle far out with its full window loaded and 38 monsters chasing, each planning its
// way over the navigation map (sharing the path field towards the player's cell): the player holds the
// move key, so it enters a new cell every few frames while the window's edge streams chunks in and out.
// The time is the tree's frame; p50 and p99 of it are counters, and p99 with the draw list built too.
void BM_JungleWalkFrame(benchmark::State& state) {
    bench_game::Session s;
    if (!s.ready(state)) return;
    FrameTimer timer;
    PlayerBody* player = far_out_in_the_jungle(state, s, timer);
    if (player == nullptr) return;
    auto* level = dynamic_cast<Level*>(s.game->_get_current_level());
    if (level == nullptr || level->get_enemies_root() == nullptr) {
        state.SkipWithError("no enemies root in the deep jungle");
        return;
    }
    RandomNumberGenerator g(5);
    const Vector2 at = player->get_global_position();
    for (int i = 0; i < 38; ++i) {
        auto made = SceneRegistry::instantiate("res://scenes/entities/enemies/enemy_normal/enemy_normal");
        auto* e = as_node_2d(level->get_enemies_root()->add_child(std::move(made)));
        if (e != nullptr)
            e->set_global_position(at + Vector2(float(g.randf_range(-200, 200)), float(g.randf_range(-120, 120))));
    }
    for (int i = 0; i < 5; ++i) timer.frame(s.tree);
    s.keep_player_standing();
    Input& input = Input::get_singleton();
    input.action_press("move_right");
    std::vector<double> steps, frames;
    steps.reserve(4096);
    frames.reserve(4096);
    int n = 0;
    for (auto _ : state) {
        // Down a little now and then, so the way turns and both axes change cell.
        if (n % 240 == 0) input.action_press("move_down");
        if (n % 240 == 60) input.action_release("move_down");
        const auto t0 = Clock::now();
        s.tree.step(1);
        const double step_ms = ms_since(t0);
        timer.renderer.build(s.tree.get_root(), timer.list);
        const double frame_ms = ms_since(t0);
        steps.push_back(step_ms);
        frames.push_back(frame_ms);
        state.SetIterationTime(step_ms / 1000.0);
        if (++n % 300 == 0) s.keep_player_standing();
    }
    input.action_release("move_right");
    input.action_release("move_down");
    auto rank = [](std::vector<double> v, double q) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[size_t(q * double(v.size() - 1))];
    };
    state.counters["p50_ms"] = rank(steps, 0.5);
    state.counters["p99_ms"] = rank(steps, 0.99);
    state.counters["max_ms"] = rank(steps, 1.0);
    state.counters["p99_with_draw_list_ms"] = rank(frames, 0.99);
    state.counters["walked_px"] = double(player->get_global_position().distance_to(at));
    state.SetLabel("target: p99 < 4 ms (the tree's frame)");
}
BENCHMARK(BM_JungleWalkFrame)->Iterations(1200)->UseManualTime()->Unit(benchmark::kMillisecond);

// Places up to `count` objects of the home island's kinds on a grid round `centre`.
int place_objects(Vector2 centre, int count) {
    auto* placed = autoload<PlacedObjectManager>();
    if (placed == nullptr) return 0;
    static constexpr const char* KINDS[] = {
        "storage_chest",          "armor_stand", "weapon_rack", "fish_barrel", "teleport_stele", "roulette_wheel",
        "legendary_storage_chest"};
    int made = 0;
    for (int i = 0; made < count && i < count * 4; ++i) {
        const char* kind = KINDS[i % 7];
        if (!placed->can_add_placeable(kind)) continue;
        const Vector2 at = centre + Vector2(float((made % 8) - 4) * 40.0f + 20.0f, float(made / 8 + 2) * 40.0f);
        if (!placed->add_object(kind, at).empty()) ++made;
    }
    return made;
}

// The home island, its 40 placed objects built: the records are made on the island and the objects
// built when it loads again. Answers how many were placed, -1 when a swap failed.
int open_home_island_with_objects(bench_game::Session& s, FrameTimer& timer, int count) {
    if (!swap(s, timer, Entry::RETURN_TO_MY_ISLAND).done || s.game->get_player() == nullptr) return -1;
    const int placed = place_objects(s.game->get_player()->get_global_position(), count);
    if (!swap(s, timer, Entry::RETURN_TO_HUB).done || !swap(s, timer, Entry::RETURN_TO_MY_ISLAND).done) return -1;
    for (int i = 0; i < 300; ++i) timer.frame(s.tree);
    s.keep_player_standing();
    return placed;
}

// The home island with its farm, pens, workbench, pot, fridge, butchery, pond and 40 placed objects.
void BM_GameModesHomeIslandFrame(benchmark::State& state) {
    bench_memory::MemoryProbe probe;
    bench_game::Session s;
    if (!s.ready(state)) return;
    FrameTimer timer;
    const int placed = open_home_island_with_objects(s, timer, 40);
    if (placed < 0) {
        state.SkipWithError("the home island did not open");
        return;
    }
    state.counters["placed_objects"] = placed;
    state.counters["nodes"] = double(bench_game::count_nodes(s.tree.get_root()));
    double slowest = 0.0;
    probe.start_loop();
    for (auto _ : state) slowest = std::max(slowest, timer.frame(s.tree));
    state.counters["slowest_ms"] = slowest;
    probe.report(state);
}
BENCHMARK(BM_GameModesHomeIslandFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

// Each workshop panel of the game scene opened on the home island: the call and the frame that shows it.
// `shown_in_one_frame` is 1 when the panel is on screen after that one frame.
void BM_GameModesWorkshopPanelOpen(benchmark::State& state) {
    const int index = int(state.range(0));
    state.SetLabel(Game::WORKSHOP_NODE_NAMES[index]);
    bench_game::Session s;
    if (!s.ready(state)) return;
    FrameTimer timer;
    if (open_home_island_with_objects(s, timer, 8) < 0) {
        state.SkipWithError("the home island did not open");
        return;
    }
    // The stand and the rack open on a placed one; the others need no target.
    Node* target = nullptr;
    if (index == Game::ARMOR_STAND) target = bench_game::find_below<PlacedArmorStand>(s.tree.get_root());
    if (index == Game::WEAPON_RACK) target = bench_game::find_below<PlacedWeaponRack>(s.tree.get_root());
    if ((index == Game::ARMOR_STAND || index == Game::WEAPON_RACK) && target == nullptr) {
        state.SkipWithError("no placed stand or rack on the home island");
        return;
    }
    GameWorkshopPanel* panel = s.game->workshop_panel(index);
    auto* control = dynamic_cast<Control*>(panel);
    if (panel == nullptr || control == nullptr) {
        state.SkipWithError("the game scene has no such panel");
        return;
    }
    bool shown = true;
    double slowest = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        s.game->overlays().open_workshop(index, target);
        timer.frame(s.tree);
        const double ms = ms_since(start);
        state.SetIterationTime(ms / 1000.0);
        slowest = std::max(slowest, ms);
        shown = shown && control->is_visible_in_tree();
        panel->close_workshop();
        for (int i = 0; i < 3; ++i) timer.frame(s.tree);
    }
    state.counters["shown_in_one_frame"] = shown ? 1.0 : 0.0;
    state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_GameModesWorkshopPanelOpen)
    ->DenseRange(0, Game::WORKSHOP_COUNT - 1)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// An hour of mixed modes in rounds of ten minutes: the outer island, three dungeon floors, the home
// island, the deep jungle and the other world walked through, the sky realm, back to the hub. The heap's
// peak of the first round and of the last are compared (the same modes in the same order), and the
// tree's nodes at each round's end in the hub.
void BM_GameModesSoakHour(benchmark::State& state) {
    int minutes = 60;
    if (const char* env = std::getenv("QUELMOR_SOAK_MINUTES")) minutes = std::max(20, std::atoi(env) / 10 * 10);
    const int rounds = minutes / 10;
    constexpr int SEGMENT_FRAMES = 60 * 60 * 10 / 8; // eight stops of 75 s in a round of ten minutes
    for (auto _ : state) {
        bench_game::Session s;
        if (!s.ready(state)) return;
        FrameTimer timer;
        std::vector<size_t> round_peaks, round_nodes;
        int failed_swaps = 0;
        // Plays `frames` frames, walking the player round a wide circle where `walk` holds.
        auto play = [&](int frames, bool walk) {
            for (int i = 0; i < frames; ++i) {
                if (walk && i % 30 == 0)
                    if (PlayerBody* p = s.game->get_player()) {
                        const float a = float(i) / float(frames) * 6.2832f;
                        p->set_global_position(p->get_global_position() +
                                               Vector2(std::cos(a) * 64.0f, std::sin(a) * 64.0f));
                    }
                timer.frame(s.tree);
                if (i % 20 == 0) s.keep_player_standing();
            }
        };
        // A swap counts as failed when it did not finish or left another level than the one asked for.
        auto go = [&](Entry e, const char* kind = "", int64_t floor = 0) {
            const bool done = swap(s, timer, e, kind, floor).done;
            Node* level = s.game->_get_current_level();
            const char* want = e == Entry::DUNGEON || e == Entry::DEEPER ? "ZabrelDungeon"
                               : e == Entry::RETURN_TO_MY_ISLAND         ? "MyIslandScene"
                               : e == Entry::DEEP_JUNGLE                 ? "MistJungleDeep"
                               : e == Entry::OTHER_WORLD                 ? "OtherWorld"
                               : e == Entry::HEAVEN                      ? "HeavenScenes"
                                                                         : nullptr;
            if (!done || level == nullptr || (want != nullptr && level->get_name() != want)) ++failed_swaps;
        };
        for (int round = 0; round < rounds; ++round) {
            // Each round after the first starts a new run from the main menu on the outer island (the home island's
            // visit made it the hub, and only the menu leads back out).
            if (round > 0 && !s.restart_from_menu()) {
                state.SkipWithError("the main menu's start button brought no new run");
                return;
            }
            bench_memory::reset_peak();
            const size_t base = bench_memory::live_bytes();
            play(SEGMENT_FRAMES, true); // the outer island
            go(Entry::DUNGEON);
            play(SEGMENT_FRAMES / 2, false);
            go(Entry::DEEPER, "", s.game->current_dungeon_depth + 1);
            play(SEGMENT_FRAMES / 2, false);
            go(Entry::DEEPER, "", s.game->current_dungeon_depth + 1);
            play(SEGMENT_FRAMES, false);
            go(Entry::RETURN_TO_HUB);
            go(Entry::RETURN_TO_MY_ISLAND);
            play(SEGMENT_FRAMES, false);
            go(Entry::RETURN_TO_HUB);
            go(Entry::DEEP_JUNGLE);
            play(SEGMENT_FRAMES, true);
            go(Entry::RETURN_TO_HUB);
            go(Entry::OTHER_WORLD);
            play(SEGMENT_FRAMES, true);
            go(Entry::RETURN_TO_HUB);
            go(Entry::HEAVEN);
            play(SEGMENT_FRAMES, false);
            go(Entry::RETURN_TO_HUB);
            play(SEGMENT_FRAMES, false);
            round_peaks.push_back(bench_memory::peak_bytes() > base ? bench_memory::peak_bytes() : base);
            round_nodes.push_back(bench_game::count_nodes(s.tree.get_root()));
            std::fprintf(stderr, "soak round %d: peak %.1f MB, live %.1f MB, nodes %zu\n", round + 1,
                         double(round_peaks.back()) / 1048576.0, double(bench_memory::live_bytes()) / 1048576.0,
                         round_nodes.back());
        }
        const double first = double(round_peaks.front()), last = double(round_peaks.back());
        state.counters["first_round_peak_MB"] = first / (1024.0 * 1024.0);
        state.counters["last_round_peak_MB"] = last / (1024.0 * 1024.0);
        state.counters["peak_change_pct"] = (last - first) / first * 100.0;
        state.counters["first_round_nodes"] = double(round_nodes.front());
        state.counters["last_round_nodes"] = double(round_nodes.back());
        state.counters["max_round_nodes"] = double(*std::max_element(round_nodes.begin(), round_nodes.end()));
        state.counters["failed_swaps"] = failed_swaps;
        if (failed_swaps > 0) state.SkipWithError("a level swap of the soak did not finish");
    }
}
BENCHMARK(BM_GameModesSoakHour)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
