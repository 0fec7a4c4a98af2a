// Frames as a window draws them: the deep jungle far out drawn at the window's 1500 x 900 by the software
// renderer, its world at the view's size against the world at the window's size (the reference), and the
// frames in which the menu, the island, the boss night, the other world and a dungeon floor first show in a window,
// and the frames of each kind of level swap in a window.
//   build/release/quelmor_bench --benchmark_filter='JungleFrameDrawn|ScreenFirstShows|LevelSwapFramesInWindow'
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_game_process.hpp"
#include "bench/bench_game_session.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/main_scene/level_transition_service.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double rank(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[size_t(q * double(v.size() - 1))];
}

// The deep jungle opened from the hub, the player far out of the start's clearing and its window of
// chunks streamed in round the standing player, drawn at 1500 x 900 by the software renderer (the art
// rasterised as that window rasterises it). Arg 1: the world's canvases at the view's size, stretched
// once; Arg 0: at the window's size (the reference). The time is drawing the frame (the draw list and
// the rasterising); the tree's own frame is no part of it.
void BM_JungleFrameDrawnAtWindowSize(benchmark::State& state) {
    const bool view_size = state.range(0) != 0;
    const int oversample = TextureLoader::get_oversample();
    TextureLoader::set_oversample(4);
    {
        bench_game::Session s;
        if (!s.ready(state)) {
            TextureLoader::set_oversample(oversample);
            return;
        }
        LevelTransitionService& transitions = s.game->transitions();
        bool opened = transitions.begin(LevelTransitionService::Entry::DEEP_JUNGLE, "", 0);
        for (int i = 0; opened && i < 1200 && (transitions.is_running() || s.game->is_level_transitioning); ++i)
            s.tree.step(1);
        PlayerBody* player = s.game->get_player();
        opened = opened && !transitions.is_running() && player != nullptr;
        if (!opened) {
            state.SkipWithError("the deep jungle did not open");
        } else {
            player->set_global_position(player->get_global_position() + Vector2(1600.0f, 1200.0f));
            for (int i = 0; i < 600; ++i) s.tree.step(1);
            s.keep_player_standing();
            auto device = RenderDevice::create_offscreen({1500, 900});
            CanvasRenderer renderer;
            renderer.set_world_at_view_size(view_size);
            DrawList list;
            for (int i = 0; i < 5; ++i) {
                s.tree.step(1);
                renderer.build(s.tree.get_root(), list);
                renderer.render(list, *device, 0.0);
            }
            std::vector<double> frames;
            int n = 0;
            for (auto _ : state) {
                state.PauseTiming();
                s.tree.step(1);
                if (++n % 300 == 0) s.keep_player_standing();
                state.ResumeTiming();
                const auto t0 = Clock::now();
                renderer.build(s.tree.get_root(), list);
                renderer.render(list, *device, double(n) / 60.0);
                frames.push_back(ms_since(t0));
            }
            state.counters["p99_ms"] = rank(frames, 0.99);
            state.SetLabel(view_size ? "world at the view's 480x270, stretched once; target within 0.5x of /0"
                                     : "world at the window's 1500x900 (reference)");
        }
    }
    TextureLoader::set_oversample(oversample);
}
BENCHMARK(BM_JungleFrameDrawnAtWindowSize)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

using bench_game::game_binary;

// Runs the game in a window of SDL's offscreen video driver (the window's GL renderer; Mesa's software GL
// on a machine without a GPU), vertical sync off, with its frame log written to `log`; false when it did
// not end well.
bool run_in_window(const std::string& binary, const std::vector<std::string>& args, const std::string& folder,
                   const std::string& log) {
    return bench_game::run_game_process(binary, args,
                                        {"QUELMOR_USER_DIR=" + folder, "SDL_VIDEODRIVER=offscreen",
                                         "SDL_AUDIODRIVER=dummy", "SDL_RENDER_VSYNC=0", "QUELMOR_FRAME_LOG=" + log});
}

// The work of each frame in a frame log, in order.
std::vector<double> frame_works(const std::string& log) {
    std::vector<double> out;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        double frame = 0, start_s = 0, work_ms = 0;
        if (fields >> frame >> start_s >> work_ms) out.push_back(work_ms);
    }
    return out;
}

struct Screen {
    const char* name;
    const char* scene;
    bool night; // the fifth night on the island (the game scene over a night profile)
};
const Screen SCREENS[] = {
    {"menu", MainMenu::SCENE_PATH, false},
    {"island", "res://scenes/dev/island", false},
    {"boss_night", Game::SCENE_PATH, true},
    {"other_world", "res://scenes/dev/other_world", false},
    // Its rooms round the start are built in the frames after the first: their art must be made already.
    {"dungeon", "res://scenes/dev/dungeon", false},
};

// A screen's first frames in a window: the game started on it (after an untimed first start that
// rasterised its art into the user folder's art cache, as a player's later starts find it), 90 frames.
// `first_ms`: the first frame's work (median of the runs); `worst_ms`: the slowest of the 90 frames
// (median of the runs): the hitch a player sees as the screen shows. The benchmark's time is the start.
void BM_ScreenFirstShows(benchmark::State& state) {
    const Screen& screen = SCREENS[state.range(0)];
    const std::string binary = game_binary();
    if (!fs::exists(binary)) {
        state.SkipWithError("the game binary is not built beside the benchmarks");
        return;
    }
    const bench_game::TempFolder temp;
    if (!temp.ok()) {
        state.SkipWithError("no temporary user folder could be made");
        return;
    }
    if (screen.night) {
        const std::string root = FileAccess::get_user_root();
        bench_game::write_boss_night_profile(temp.path);
        FileAccess::set_user_root(root);
    }
    const std::vector<std::string> args = {"--frames", "90", "--scene", screen.scene};
    const std::string log = temp.path + "/frames.txt";
    if (!run_in_window(binary, args, temp.path, log)) {
        state.SkipWithError("the game did not run in a window (is Mesa's EGL installed?)");
        return;
    }
    std::vector<double> firsts, worsts;
    for (auto _ : state) {
        if (!run_in_window(binary, args, temp.path, log)) {
            state.SkipWithError("the game did not run in a window");
            return;
        }
        const std::vector<double> works = frame_works(log);
        if (works.empty()) {
            state.SkipWithError("the game wrote no frame log");
            return;
        }
        firsts.push_back(works.front());
        worsts.push_back(*std::max_element(works.begin(), works.end()));
    }
    state.counters["first_ms"] = rank(firsts, 0.5);
    state.counters["worst_ms"] = rank(worsts, 0.5);
    state.SetLabel(std::string(screen.name) + ": its first 90 frames in a window (GL); target worst_ms < 50");
}
BENCHMARK(BM_ScreenFirstShows)->DenseRange(0, 4)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// ---------------------------------------------------------------- level swaps in a window

struct Swap {
    const char* name;
    const char* swaps; // the swap tour's list; the last one is timed
};
const Swap SWAPS[] = {
    {"island_to_dungeon", "dungeon"},    {"floor_to_next_floor", "dungeon,deeper"},
    {"dungeon_to_menu", "dungeon,menu"}, {"menu_to_island", "dungeon,menu,start"},
    {"to_other_world", "other_world"},   {"to_sky_realm", "heaven"},
    {"to_deep_jungle", "jungle"},
};

// The frame the last swap of a swap log started at; -1 when the log names none.
long last_swap_frame(const std::string& log) {
    std::ifstream in(log);
    std::string name, at, frame_word;
    long frame = -1, last = -1;
    while (in >> name >> at >> frame_word >> frame) last = frame;
    return last;
}

// A level swap in a window (SDL's offscreen video driver: the window's GL renderer), the game started on
// the swap tour dev scene (the game scene on the outer island) and the swaps of the list run 3 s apart;
// after an untimed first run that rasterised the art into the user folder's art cache, as a player's later
// starts find it. `worst_ms`: the slowest frame from the timed swap's start until the run ends 3 s later
// (median of the runs): the hitch a player sees at the swap. The benchmark's time is the whole run.
void BM_LevelSwapFramesInWindow(benchmark::State& state) {
    const Swap& swap = SWAPS[state.range(0)];
    const std::string binary = game_binary();
    if (!fs::exists(binary)) {
        state.SkipWithError("the game binary is not built beside the benchmarks");
        return;
    }
    const bench_game::TempFolder temp;
    if (!temp.ok()) {
        state.SkipWithError("no temporary user folder could be made");
        return;
    }
    const std::string log = temp.path + "/frames.txt", swaps = temp.path + "/swaps.txt";
    const std::vector<std::string> args = {"--scene", "res://scenes/dev/swap_tour"};
    const auto run = [&] {
        fs::remove(swaps);
        return bench_game::run_game_process(binary, args,
                                            {"QUELMOR_USER_DIR=" + temp.path, "SDL_VIDEODRIVER=offscreen",
                                             "SDL_AUDIODRIVER=dummy", "SDL_RENDER_VSYNC=0", "QUELMOR_FRAME_LOG=" + log,
                                             std::string("QUELMOR_DEV_SWAPS=") + swap.swaps, "QUELMOR_DEV_SWAP_GAP=3",
                                             "QUELMOR_DEV_SWAP_LOG=" + swaps});
    };
    if (!run()) {
        state.SkipWithError("the game did not run in a window (is Mesa's EGL installed?)");
        return;
    }
    std::vector<double> worsts;
    for (auto _ : state) {
        if (!run()) {
            state.SkipWithError("the game did not run in a window");
            return;
        }
        const std::vector<double> works = frame_works(log);
        const long from = last_swap_frame(swaps);
        if (from < 0 || size_t(from) >= works.size()) {
            state.SkipWithError("the swap did not start");
            return;
        }
        worsts.push_back(*std::max_element(works.begin() + std::max(0L, from - 1), works.end()));
    }
    state.counters["worst_ms"] = rank(worsts, 0.5);
    state.SetLabel(std::string(swap.name) + ": the swap's frames in a window (GL); target worst_ms < 50");
}
BENCHMARK(BM_LevelSwapFramesInWindow)->DenseRange(0, 6)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
