// The skill tree screen over a full profile (level 1000, every skill but the foundations at its maximum):
// the first open (68 node buttons, lanes, hit entries, layout, first draw), a later open, a pan, wheel and
// pinch frame with a skill selected (input, clamp, the 74 edges and 68 nodes drawn), an edge pick, and one
// step of a held upgrade (the manager, 68 node refreshes, the points label and the detail panel).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_shared_world.hpp"
#include "bench_memory.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/resources/skills/skill_tree_catalog.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/ui/skill_tree/skill_detail_panel.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_view.hpp"

namespace {

// Maps skill ids to their highest rank for the saved profile. Foundation skills get no entry,
// which leaves BM_SkillTreeHeldUpgradeStep ranks to buy on one of them.
Json full_ranks() {
    Json ranks = Json::object();
    for (const auto& d : SkillTreeCatalog::build_definitions())
        if (d->skill_type != SkillDefinition::FOUNDATION) ranks[d->id] = d->max_rank;
    return ranks;
}

// The world the benchmarks below share: a saved profile on disk, the services that read it, and
// one view under a full-screen control. Because it is shared, a benchmark that opens the view or
// holds a button has to undo that before it returns.
struct SkillTreeBench {
    SkillTreeBench() {
        // The process id in the name keeps two runs at the same time out of each other's
        // directory.
        dir = (std::filesystem::temp_directory_path() / ("quelmor-skill-tree-bench-" + std::to_string(::getpid())))
                  .string();
        std::filesystem::create_directories(dir);
        // Has to come before the profile is written and the services are registered, so that saves
        // go to the temporary directory and not to the player's own.
        FileAccess::set_user_root(dir);
        // Written before the services exist, so that they find the full profile when they start.
        write_profile();
        tree = std::make_unique<SceneTree>();
        Node* root = tree->get_root();
        register_profile_services(root);
        register_core_ui_services(root);
        register_player_services(root);
        add_autoload<PlayerProgression>(root);
        skills = add_autoload<SkillTreeManager>(root);
        ui = root->make_child<CanvasLayer>()->make_child<Control>();
        ui->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
        // The host control covers the whole screen but takes no mouse input itself, leaving the
        // events to the views inside it.
        ui->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
        GameTheme::apply(ui);
        view = make_view();
        // Two frames let the new nodes get ready and be laid out before a benchmark uses them.
        tree->step(2);
    }
    ~SkillTreeBench() {
        // The tree goes first, while the directory still exists, since services may touch their
        // files as they are torn down. Left to the member's own destructor, it would go after the
        // directory.
        tree.reset();
        std::error_code ec;
        // The error_code overload reports a failed removal through `ec` instead of throwing, which
        // in a destructor would end the program.
        std::filesystem::remove_all(dir, ec);
    }
    // Saves level 1000 and 2^50 coins, so repeated upgrades have a large balance to draw on. The
    // cast to int64_t comes before the shift because a plain int cannot be shifted by 50 bits.
    static void write_profile() {
        ProfileSaveCodec::write_file_text(
            ProfileKeys::SAVE_PATH,
            ProfileSaveCodec::stringify_profile(Json{{ProfileKeys::VERSION, 1},
                                                     {ProfileKeys::COINS, int64_t(1) << 50},
                                                     {PlayerProgression::PROFILE_KEY_PLAYER_LEVEL, 1000},
                                                     {SkillTreeManager::PROFILE_KEY_SKILL_RANKS, full_ranks()}}));
    }
    // Adds one more view under the same host at each call. The tree owns it, so the caller must
    // close and free the extra ones.
    SkillTreeView* make_view() { return ui->make_child<SkillTreeView>(); }
    void draw() { renderer.build(tree->get_root(), list); }
    // Gives the point at which input is aimed, in global coordinates: a rect at (100, 50) of size
    // 800 by 600 gives (500, 350). It depends on layout, so open the view and step the tree first.
    Vector2 viewport_centre() const {
        const Rect2 r = view->pan_viewport->get_global_rect();
        return r.position + r.size * 0.5f;
    }

    std::string dir;
    std::unique_ptr<SceneTree> tree;
    // These three point into `tree` and own nothing; they dangle once it is reset.
    SkillTreeManager* skills = nullptr;
    Control* ui = nullptr;
    SkillTreeView* view = nullptr;
    CanvasRenderer renderer;
    DrawList list;
};

SkillTreeBench& bench() { return bench_shared::world<SkillTreeBench>(); }

void BM_SkillTreeFirstOpen(benchmark::State& state) {
    SkillTreeBench& b = bench();
    // The shared view is closed and a frame drawn first, so that it adds nothing to the openings
    // measured next.
    b.view->close();
    b.draw();
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    for (auto _ : state) {
        // A new view for each iteration, so the building of its nodes is part of the time.
        SkillTreeView* fresh = b.make_view();
        fresh->open();
        b.tree->step(2);
        b.draw();
        state.PauseTiming();
        fresh->close();
        // queue_free only marks the view; the step after it carries out the removal. Both run with
        // the clock stopped, and without them views would pile up under the host.
        fresh->queue_free();
        b.tree->step(1);
        state.ResumeTiming();
    }
    probe.report(state);
}
BENCHMARK(BM_SkillTreeFirstOpen)->Unit(benchmark::kMillisecond);

void BM_SkillTreeLaterOpen(benchmark::State& state) {
    SkillTreeBench& b = bench();
    for (auto _ : state) {
        // Opens the same view again instead of making one, so its nodes are reused; the close and
        // its frame below are untimed.
        b.view->open();
        b.tree->step(2);
        b.draw();
        state.PauseTiming();
        b.view->close();
        b.tree->step(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SkillTreeLaterOpen)->Unit(benchmark::kMillisecond);

// One frame of moving the tree by `kind` (0 drag, 1 wheel, 2 pinch; 3 a still frame, for comparison) with a
// skill selected.
void BM_SkillTreeMoveFrame(benchmark::State& state) {
    SkillTreeBench& b = bench();
    b.view->open();
    b.tree->step(2);
    b.view->_select_skill("mist_body", true);
    b.tree->step(1);
    // Draws the selection once before measuring, so the first timed frame does not pay for it.
    b.draw();
    const Vector2 c = b.viewport_centre();
    const int kind = int(state.range(0));
    // A drag or a pinch needs its button or fingers down before the moves count, so the gesture
    // starts here and is held through the loop. The fingers start 40 px apart.
    if (kind == 0) {
        InputEventMouseButton down(MouseButton::LEFT, true, c);
        b.tree->push_input(down);
    } else if (kind == 2) {
        InputEventScreenTouch a(0, true, c - Vector2{20, 0});
        InputEventScreenTouch t(1, true, c + Vector2{20, 0});
        b.tree->push_input(a);
        b.tree->push_input(t);
    }
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    int i = 0;
    for (auto _ : state) {
        // Runs from -10 to 9 and starts over every 20 frames, so the tree swings around one place
        // instead of drifting to its limit. Frame 25 gives 5 - 10 = -5, and the drag then points
        // at 5 px left of and 2.5 px above the centre.
        const float swing = float(i++ % 20) - 10.0f;
        if (kind == 0) {
            InputEventMouseMotion move(c + Vector2{swing, swing * 0.5f}, {1, 0}, 1);
            b.tree->push_input(move);
        } else if (kind == 1) {
            // `i` has already been raised above, so the first frame scrolls up, the next down, and
            // the zoom goes back and forth.
            InputEventMouseButton wheel(i % 2 ? MouseButton::WHEEL_UP : MouseButton::WHEEL_DOWN, true, c);
            b.tree->push_input(wheel);
        } else if (kind == 2) {
            // Only the second finger moves, 10 to 29 px right of the centre, so the distance to
            // the first one varies between 30 and 49 px.
            InputEventScreenDrag spread(1, c + Vector2{20 + swing, 0}, {1, 0});
            b.tree->push_input(spread);
        }
        // Kind 3 pushes no event and reaches this point directly, which gives the bare cost of a
        // step and a draw to compare with.
        b.tree->step(1);
        b.draw();
    }
    probe.report(state);
    // Lets go of the button or fingers; otherwise the shared view would enter the next run still
    // in a gesture.
    if (kind == 0) {
        InputEventMouseButton up(MouseButton::LEFT, false, c + Vector2{50, 0});
        b.tree->push_input(up);
    } else if (kind == 2) {
        InputEventScreenTouch a(0, false, c - Vector2{20, 0});
        InputEventScreenTouch t(1, false, c + Vector2{20, 0});
        b.tree->push_input(a);
        b.tree->push_input(t);
    }
    b.view->close();
}
BENCHMARK(BM_SkillTreeMoveFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_SkillTreePickEdge(benchmark::State& state) {
    SkillTreeBench& b = bench();
    const SkillTreeEdgeRouting& routing = b.view->get_routing();
    int i = 0;
    for (auto _ : state) {
        // Strides over the area in a fixed pattern, so runs ask for the same points: i = 100 gives
        // 3700 % 2864 = 836 and 5300 % 1080 = 980.
        const Vector2 at{float((i * 37) % 2864), float((i * 53) % 1080)};
        ++i;
        benchmark::DoNotOptimize(routing.pick(at));
    }
}
BENCHMARK(BM_SkillTreePickEdge)->Unit(benchmark::kMicrosecond);

// One repeat of a held 升级 on a foundation skill: each frame of 0.12 s makes one upgrade, and the frame is
// drawn (the 68 refreshed nodes, the edges of the reselected skill, the panel's texts).
void BM_SkillTreeHeldUpgradeStep(benchmark::State& state) {
    SkillTreeBench& b = bench();
    b.view->open();
    b.tree->step(2);
    b.view->_select_skill("basic_life", false);
    b.tree->step(1);
    Button* upgrade = b.view->detail_panel->upgrade_button;
    // Read after the selection and a step, when the panel has its layout. The press and the
    // release both use the centre of this rect.
    const Rect2 r = upgrade->get_global_rect();
    const Vector2 at = r.position + r.size * 0.5f;
    auto press = [&] {
        InputEventMouseButton down(MouseButton::LEFT, true, at);
        b.tree->push_input(down);
        b.tree->step(1, 0.36); // past the hold delay
    };
    press();
    for (auto _ : state) {
        // The hold can end during the run, for example when no rank is left. Then, off the clock,
        // the button is released, the skill reset and the button pressed anew, so that the timed
        // step again has an upgrade to make.
        if (!b.view->detail_panel->is_holding()) {
            state.PauseTiming();
            InputEventMouseButton up(MouseButton::LEFT, false, at);
            b.tree->push_input(up);
            b.skills->reset_skill_from("basic_life");
            press();
            state.ResumeTiming();
        }
        b.tree->step(1, SkillDetailPanel::UPGRADE_HOLD_REPEAT_INTERVAL);
        b.draw(); // the refreshed nodes, edges and panel drawn again
    }
    InputEventMouseButton up(MouseButton::LEFT, false, at);
    b.tree->push_input(up);
    // Shows that upgrades took place. It is the rank reached since the last reset, not the number
    // of upgrades made in the run.
    state.counters["rank"] = double(b.skills->get_rank("basic_life"));
    b.view->close();
}
BENCHMARK(BM_SkillTreeHeldUpgradeStep)->Unit(benchmark::kMicrosecond);

} // namespace
