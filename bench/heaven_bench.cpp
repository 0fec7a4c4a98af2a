// The heaven realm and placement: one validity step of placement mode with a cache miss (the full test in
// heaven: navigation, decorations, entities, spacing, the footprint query) and with a hit, the per-frame
// work of an invasion at difficulty 11 (41 attackers, 60 buildings, 300 camp enemies: the towers' target
// search, a healing tower's share of its pass, retargeting and the HUD), entering the heaven level with 60
// placed records, and opening the craftsman's upgrade panel. Targets (Release): 0.15 ms, 2 us, 0.2 ms,
// 16 ms, 16 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/resources/placement/heaven_building_manager.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/defense_tower/light_defense_tower.hpp"
#include "src/scenes/entities/defense_tower/light_healing_tower.hpp"
#include "src/scenes/entities/defense_tower/light_stone_wall.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_skull/enemy_skull.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_invasion.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_level.hpp"
#include "src/scenes/levels/main_scene/placement_validity.hpp"
#include "src/scenes/ui/heaven_building_upgrade/heaven_building_upgrade_panel.hpp"

namespace {
// A throwaway game world: a private user folder, a tree with the services registered on its root,
// and enter() to put a level in. The folder name depends on the process alone, so two of these
// must not be alive at once in one process.
struct HeavenWorld {
    std::string dir;
    std::unique_ptr<SceneTree> tree;
    HeavenWorld() {
        // The process id keeps benchmarks that run at the same time out of each other's folder.
        dir =
            (std::filesystem::temp_directory_path() / ("quelmor-heaven-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        // Set before the tree and its services exist, so user files they open while starting are
        // looked up in the new folder.
        FileAccess::set_user_root(dir);
        tree = std::make_unique<SceneTree>();
        Node* root = tree->get_root();
        register_profile_services(root);
        register_core_ui_services(root);
        register_player_services(root);
        add_autoload<QuestManager>(root);
        add_autoload<PlacedObjectManager>(root);
        add_autoload<HeavenBuildingManager>(root);
        // One frame for the services to finish starting before a benchmark uses them.
        tree->step(1);
    }
    ~HeavenWorld() {
        // The tree goes first, while its folder still exists. Left to the member's own destruction
        // it would outlive the folder, since members are destroyed after this body has run.
        tree.reset();
        std::error_code ec;
        // With the error code a failed removal is ignored; the other overload could throw, and an
        // exception leaving a destructor ends the program.
        std::filesystem::remove_all(dir, ec);
    }
    // The heaven level with `records` placed buildings, entered and built.
    HeavenLevel* enter(int records) {
        auto* placed = autoload<PlacedObjectManager>();
        // Emptied first because enter() can be called again on the same world, and the list below
        // reuses the ids b0, b1 and so on.
        placed->load_snapshot(Json::array());
        Json list = Json::array();
        const char* kinds[] = {"light_defense_tower", "light_stone_wall", "light_healing_tower"};
        // Rows of ten, 32 apart, with the three kinds in turn. Record 37 is a light_stone_wall (37
        // % 3 = 1) at x = 300 + 7 * 32 = 524 and y = 150 + 3 * 32 = 246; 60 records make 20 of
        // each kind in six rows.
        for (int i = 0; i < records; ++i)
            list.push_back({{"id", std::string("b").append(std::to_string(i))},
                            {"placeable_id", kinds[i % 3]},
                            {"x", 300 + (i % 10) * 32},
                            {"y", 150 + (i / 10) * 32},
                            {"realm", "heaven"}});
        // The records have to be in place before the level is added, as the level builds from them
        // during the steps that follow.
        placed->load_snapshot(list);
        auto* level = tree->get_root()->add_child(std::make_unique<HeavenLevel>());
        tree->step(2);
        return level;
    }
};

// Asks about points right of the player and among the 60 records; record b57, for one, stands at
// (524, 310).
void BM_HeavenPlacementStep(benchmark::State& state) {
    HeavenWorld w;
    HeavenLevel* level = w.enter(60);
    auto* player = level->get_y_sort()->make_child<Node2D>();
    player->set_global_position({512, 300});
    w.tree->step(1);
    PlacementValidity v;
    PlacementValidity::Context c;
    c.player = player;
    c.level = level;
    c.heaven = true;
    c.placeable_id = "light_defense_tower";
    c.footprint = std::make_shared<RectangleShape2D>(Vector2(16, 16));
    // Argument 0 times the full test and argument 1 the cached answer. In the second case the
    // cache is left alone and the point stays at (528, 300), so every query after the first
    // repeats it.
    const bool miss = state.range(0) == 0;
    float x = 0.0f;
    for (auto _ : state) {
        if (miss) {
            v.reset_cache();
            // Walks x through 2, 4 and so on to 22, then back to 0, so the asked point moves
            // between 528 and 550 and the misses are spread over twelve places.
            x = x > 20.0f ? 0.0f : x + 2.0f;
        }
        benchmark::DoNotOptimize(v.query_valid_cached(c, {512.0f + 16.0f + x, 300.0f}));
    }
    state.SetLabel(miss ? "cache miss" : "cache hit");
}
BENCHMARK(BM_HeavenPlacementStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Calls the invasion's per-frame methods directly and never steps the tree in the loop, so
// physics, animation and the enemies' own processing stay out of the figure.
void BM_HeavenInvasionFrame(benchmark::State& state) {
    HeavenWorld w;
    // Entered without records: the buildings are added by hand below, which gives the loop typed
    // pointers to the towers and healers.
    HeavenLevel* level = w.enter(0);
    Node2D* ysort = level->get_y_sort();
    std::vector<LightDefenseTower*> towers;
    std::vector<LightHealingTower*> healers;
    for (int i = 0; i < 60; ++i) {
        const Vector2 at(300.0f + float(i % 10) * 32.0f, 150.0f + float(i / 10) * 32.0f);
        Node2D* b = nullptr;
        if (i % 3 == 0) {
            auto* t = ysort->add_child(std::make_unique<LightDefenseTower>());
            towers.push_back(t);
            b = t;
        } else if (i % 3 == 1) {
            b = ysort->add_child(std::make_unique<LightStoneWall>());
        } else {
            auto* h = ysort->add_child(std::make_unique<LightHealingTower>());
            healers.push_back(h);
            b = h;
        }
        // Set after add_child, because a global position is worked out against the parent. The
        // grid is the one enter() uses.
        b->set_global_position(at);
    }
    Node2D* enemies = level->get_enemies_root();
    // Ten rows of thirty starting at y = 600, below the buildings, whose last row is at 310. The
    // cast needs the scene's root to be a Node2D.
    for (int i = 0; i < 300; ++i)
        static_cast<Node2D*>(enemies->add_child(SceneRegistry::instantiate(EnemySkull::SCENE_PATH)))
            ->set_global_position({float(i % 30) * 30.0f, 600.0f + float(i / 30) * 30.0f});
    // Found through its group, so the level has to be entered first; the pointer is used straight
    // away and must not be null.
    auto* invasion = dynamic_cast<HeavenInvasion*>(w.tree->get_first_node_in_group(HeavenInvasion::GROUP));
    Node2D* guardians = invasion->get_guardian_container();
    // The attackers go into the invasion's own container, apart from the camp enemies: one row at
    // y = 100, from x = 100 to 420.
    for (int i = 0; i < 41; ++i)
        static_cast<Node2D*>(guardians->add_child(SceneRegistry::instantiate(EnemySkull::SCENE_PATH)))
            ->set_global_position({100.0f + float(i) * 8.0f, 100.0f});
    w.tree->step(2);
    // Counts frames; every third one heals, and the index is read after the increment. Frames 0, 3
    // and 6 use healers 1, 4 and 7. As 3 and 20 share no factor, 60 frames reach each of the 20
    // healers once.
    size_t heal_turn = 0;
    for (auto _ : state) {
        for (LightDefenseTower* t : towers) benchmark::DoNotOptimize(t->find_target());
        // One healing tower's pass in every frame: twenty of them heal once a second at 60 frames.
        if (!healers.empty() && heal_turn++ % 3 == 0) healers[heal_turn % healers.size()]->heal_pass();
        invasion->retarget_guardians();
        invasion->update_hud();
    }
}
BENCHMARK(BM_HeavenInvasionFrame)->Unit(benchmark::kMicrosecond);

void BM_HeavenEnterWithRecords(benchmark::State& state) {
    HeavenWorld w;
    for (auto _ : state) {
        // The timed part is all of enter(): both snapshot loads, making the level and its two
        // steps.
        HeavenLevel* level = w.enter(60);
        state.PauseTiming();
        // The old level is freed and its frame stepped with the clock stopped, so the next pass
        // does not enter beside it.
        level->queue_free();
        w.tree->step(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HeavenEnterWithRecords)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HeavenUpgradePanelOpen(benchmark::State& state) {
    HeavenWorld w;
    Node* scene = w.tree->get_root()->make_child<Node>();
    for (auto _ : state) {
        HeavenBuildingUpgradePanel* panel = HeavenBuildingUpgradePanel::open(scene);
        // The step belongs to the opening, so work the panel leaves for its first frame is
        // counted. Closing and the frame after it are not, and `panel` is not touched again after
        // close().
        w.tree->step(1);
        state.PauseTiming();
        panel->close();
        w.tree->step(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HeavenUpgradePanelOpen)->Unit(benchmark::kMillisecond)->Iterations(30);
} // namespace
