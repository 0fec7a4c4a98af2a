// The daily adverts and the minigames: the day-bonus getters combat reads, a profile repair, opening the
// daily panel, rebuilding the task list's 50 rows, a grant with its forced write of a full profile, a frame
// of the marble arcade with the marble in play, and drawing either wheel. Targets (Release): 20 ns a
// getter, 50 us, 4 ms, 2 ms, 16 ms, 1 ms, 0.3 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_shared_world.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/os.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "platform/adverts/advert_services.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/adverts/daily_ad_profile_migration.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/services/ad_milestone_manager.hpp"
#include "src/resources/services/daily_ad_manager.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_game.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_wheel.hpp"
#include "src/scenes/minigames/marble_arcade/marble_arcade.hpp"
#include "src/scenes/ui/ad_task_panel/ad_task_panel.hpp"
#include "src/scenes/ui/daily_ad_panel/daily_ad_panel.hpp"
#include "src/scenes/ui/phone_panel/ad_simulator_game.hpp"

namespace {
using K = ProfileKeys;

// Every entry names the same item and only the quantity varies, cycling through 1 to 50: i = 0
// gives 1, i = 49 gives 50 and i = 50 starts again at 1. The 60 backpack entries therefore end
// with quantities 1 to 10. A count of zero gives an empty array, not null.
Json slots(const char* path, int count) {
    Json out = Json::array();
    for (int i = 0; i < count; ++i) out.push_back({{"item_path", path}, {"quantity", 1 + i % 50}});
    return out;
}

// A phone with a full profile (72-slot backpack, 64-slot warehouse) and both advert services.
struct AdvertWorld {
    // Order matters here: the platform name, the user root, the save file and the advert services
    // are all in place before the tree gets its first service, so whatever a service reads while
    // starting finds them.
    AdvertWorld() {
        OS::set_name_override("Android");
        // The process id in the name keeps two runs at the same time out of each other's folder.
        dir =
            (std::filesystem::temp_directory_path() / ("quelmor-adverts-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        FileAccess::set_user_root(dir);
        // The backpack is saved with 60 of its 72 slots filled, while the warehouse is full at 64
        // of 64.
        const Json profile = {{K::VERSION, 1},
                              {K::COINS, 123456},
                              {K::BACKPACK_SIZE, 72},
                              {K::WAREHOUSE_SIZE, 64},
                              {K::INVENTORY_SLOTS, slots("res://resources/items/wood", 60)},
                              {K::WAREHOUSE_SLOTS, slots("res://resources/items/iron", 64)},
                              {"daily_ad_random_bonus_gold_percent", 20},
                              {"daily_ad_xp_bonus_percent", 40},
                              {"rewarded_ad_lifetime_total", 37},
                              {"ad_milestone_claimed_tier", 30}};
        ProfileSaveCodec::write_file_text(K::SAVE_PATH, ProfileSaveCodec::stringify_profile(profile));
        AdvertServices::set(std::make_shared<FakeAdvertServices>());
        tree = std::make_unique<SceneTree>();
        Node* root = tree->get_root();
        register_profile_services(root);
        register_core_ui_services(root);
        register_player_services(root);
        add_autoload<DailyAdManager>(root);
        add_autoload<AdMilestoneManager>(root);
        plain_scene();
        backpack = std::make_shared<InventoryData>();
        // These 72 slots start empty and are separate from the saved backpack above; the daily
        // panel and the grant benchmark are handed this inventory.
        backpack->slot_datas.resize(72);
        tree->step(2);
    }
    ~AdvertWorld() {
        // The tree goes first, so its nodes are destroyed while the advert services, the platform
        // name and the folder still exist.
        tree.reset();
        AdvertServices::set(nullptr);
        OS::set_name_override("");
        std::error_code ec;
        // The error code overload reports a failed removal instead of throwing, and an exception
        // leaving a destructor would end the process.
        std::filesystem::remove_all(dir, ec);
    }
    // A plain current scene for the panels (the arcade's benchmark replaces it: it calls this again).
    void plain_scene() {
        // On the constructor's call there is no current scene yet, so nothing is queued. Later the
        // old scene is only queued here and goes during the step below, after the new one has
        // become current.
        if (Node* old = tree->get_current_scene()) old->queue_free();
        auto made = std::make_unique<Control>();
        made->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
        // The tree owns the scene once it is added; the member is a plain pointer that holds only
        // until the scene is replaced.
        scene = static_cast<Control*>(tree->get_root()->add_child(std::move(made)));
        tree->set_current_scene(scene);
        tree->step(1);
    }
    std::string dir;
    std::unique_ptr<SceneTree> tree;
    Control* scene = nullptr;
    std::shared_ptr<InventoryData> backpack;
};

AdvertWorld& world() { return bench_shared::world<AdvertWorld>(); }

void BM_DailyAdBonusGetters(benchmark::State& state) {
    // Called for its effect alone: the world's constructor adds the manager that the next line
    // looks up.
    world();
    DailyAdManager* ads = autoload<DailyAdManager>();
    double sum = 0;
    for (auto _ : state) {
        // All six results feed one running sum, the flag counting as 0 or 1, so that no call can
        // be dropped as unused.
        sum += ads->get_xp_gain_multiplier() + ads->get_daily_random_gold_multiplier() +
               ads->get_daily_random_equip_drop_chance_multiplier() + ads->get_daily_random_attack_percent_bonus() +
               ads->get_daily_random_hp_multiplier() + double(ads->is_collector_buff_active());
        benchmark::DoNotOptimize(sum);
    }
    // Six items a pass make the reported rate one of getters, not passes: at 20 ns a getter a pass
    // takes 120 ns.
    state.SetItemsProcessed(state.iterations() * 6);
    state.SetLabel("target < 20 ns a getter");
}
BENCHMARK(BM_DailyAdBonusGetters);

void BM_DailyAdProfileNormalisation(benchmark::State& state) {
    world();
    // Some values have the wrong type on purpose, such as the text "45" for a percentage and "yes"
    // for a flag, so the repair has conversions to deal with.
    Json profile = {{"coins", 5},
                    {"daily_ad_last_trusted_unix", 1773144000},
                    {"daily_ad_xp_bonus_percent", "45"},
                    {"daily_ad_random_bonus_percent", 30},
                    {"daily_ad_random_bonus_type", 3},
                    {"daily_ad_random_bonus_swordfish_drop_percent", 40},
                    {"daily_ad_soup_claimed", "yes"}};
    for (auto _ : state) {
        // Each pass repairs a fresh copy, since a second run over the same object would meet
        // values already repaired. The copy is part of the measured time.
        Json copy = profile;
        DailyAdProfileMigration::normalize(copy);
        benchmark::DoNotOptimize(copy);
    }
    state.SetLabel("target < 50 us");
}
BENCHMARK(BM_DailyAdProfileNormalisation)->Unit(benchmark::kMicrosecond);

void BM_DailyAdPanelOpen(benchmark::State& state) {
    AdvertWorld& w = world();
    auto* panel = w.scene->make_child<DailyAdPanel>();
    panel->set_inventories(w.backpack, nullptr);
    // The panel's first frame is spent before the loop and stays out of the timing.
    w.tree->step(1);
    for (auto _ : state) {
        panel->open();
        w.tree->step(1);
        // Closing is timed too, and it lets the next pass open the panel from its closed state.
        panel->close();
    }
    // The world is shared, so the panel is freed and a frame run to remove it before another
    // benchmark measures the same tree.
    panel->queue_free();
    w.tree->step(1);
    state.SetLabel("target < 4 ms");
}
BENCHMARK(BM_DailyAdPanelOpen)->Unit(benchmark::kMillisecond);

void BM_AdTaskPanelRebuild(benchmark::State& state) {
    AdvertWorld& w = world();
    auto* panel = w.scene->make_child<AdTaskPanel>();
    w.tree->step(1);
    for (auto _ : state) {
        panel->refresh();
        w.tree->step(1); // the old rows go at the end of the frame
    }
    panel->queue_free();
    w.tree->step(1);
    state.SetLabel("target < 2 ms");
}
BENCHMARK(BM_AdTaskPanelRebuild)->Unit(benchmark::kMillisecond);

// A reforge pack granted permanently ad-free (no advert, no daily limit) with its forced write.
void BM_DailyAdGrantWithForcedWrite(benchmark::State& state) {
    AdvertWorld& w = world();
    DailyAdManager* ads = autoload<DailyAdManager>();
    ads->set_inventories(w.backpack, nullptr);
    ads->set_ad_free_permanent(true);
    for (auto _ : state) {
        ads->request_rewarded_ad(DailyAdCatalog::REFORGE_STONE_PACK);
        state.PauseTiming();
        // Emptying the backpack with the timer stopped gives every grant the same 72 free slots;
        // otherwise the packs would pile up from pass to pass.
        for (auto& slot : w.backpack->slot_datas) slot = nullptr;
        state.ResumeTiming();
    }
    // The manager outlives this benchmark, so the flag is switched back for those that follow.
    ads->set_ad_free_permanent(false);
    state.SetLabel("target < 16 ms");
}
BENCHMARK(BM_DailyAdGrantWithForcedWrite)->Unit(benchmark::kMillisecond);

void BM_MarbleArcadeFrame(benchmark::State& state) {
    AdvertWorld& w = world();
    std::string error;
    w.tree->change_scene_to_file(MarbleArcade::SCENE_PATH, &error);
    w.tree->step(2);
    // The cast gives null both for no current scene and for a scene of another type, so one check
    // covers either failure.
    auto* arcade = dynamic_cast<MarbleArcade*>(w.tree->get_current_scene());
    if (arcade == nullptr) {
        state.SkipWithError("the arcade did not open");
        w.plain_scene();
        return;
    }
    // Raises the bet until it reaches 50 or a step is refused, so the loop ends even when 50 is
    // out of reach.
    while (arcade->get_bet() < 50 && arcade->step_bet(true)) {}
    arcade->start_round();
    arcade->press_launch();
    // The launch is held for 1.8 seconds of tree time; the relaunches in the loop release at once,
    // with no frame between.
    w.tree->advance(1.8);
    arcade->release_launch();
    for (auto _ : state) {
        w.tree->step(1);
        if (arcade->get_state() != MarbleArcade::GameState::BALL_IN_PLAY) {
            state.PauseTiming();
            // A stalled marble is launched again within its round, while any other state needs a
            // new round first. Both happen with the timer stopped, so only frames are measured.
            if (arcade->get_state() == MarbleArcade::GameState::STALLED) {
                arcade->press_launch();
                arcade->release_launch();
            } else {
                arcade->start_round();
                arcade->press_launch();
                arcade->release_launch();
            }
            state.ResumeTiming();
        }
    }
    // Puts back a plain scene and with it a valid scene pointer, which the other benchmarks use as
    // their parent.
    w.plain_scene();
    state.SetLabel("target < 1 ms");
}
// Reported in microseconds, so the label's 1 ms reads as 1000.
BENCHMARK(BM_MarbleArcadeFrame)->Unit(benchmark::kMicrosecond);

// Drawing a wheel: its draw list rebuilt after a turn.
template <class Draw>
void draw_wheel(benchmark::State& state, Node* holder, Draw turn) {
    AdvertWorld& w = world();
    CanvasRenderer renderer;
    DrawList list;
    // The first build is left out of the timing. Each build walks the tree from its root and only
    // fills the list; nothing is rasterised.
    renderer.build(w.tree->get_root(), list);
    for (auto _ : state) {
        turn();
        renderer.build(w.tree->get_root(), list);
        benchmark::DoNotOptimize(list);
    }
    // The holder is freed here, not by the caller, and only after the loop, because the callable
    // may point to the same node, as it does for the lucky wheel.
    holder->queue_free();
    w.tree->step(1);
    state.SetLabel("target < 0.3 ms");
}

void BM_LuckyWheelDraw(benchmark::State& state) {
    AdvertWorld& w = world();
    auto* game = w.scene->make_child<AdSimulatorGame>();
    game->setup([] {});
    // The size is set by hand before the frame that precedes drawing, so each run draws the wheel
    // at the same size.
    game->set_size({133, 180});
    w.tree->step(1);
    draw_wheel(state, game, [game] { game->redraw_wheel(); });
}
BENCHMARK(BM_LuckyWheelDraw)->Unit(benchmark::kMicrosecond);

void BM_RouletteWheelDraw(benchmark::State& state) {
    AdvertWorld& w = world();
    auto* wheel = w.scene->make_child<RouletteWheel>();
    RouletteGame* game = RouletteGame::open(w.scene, wheel);
    w.tree->step(1);
    if (game == nullptr) {
        state.SkipWithError("the roulette did not open");
        return;
    }
    // The holder to free is the wheel, while the redraw goes to the game opened for it.
    draw_wheel(state, wheel, [game] { game->redraw_wheel(); });
    game->close();
}
BENCHMARK(BM_RouletteWheelDraw)->Unit(benchmark::kMicrosecond);

} // namespace
