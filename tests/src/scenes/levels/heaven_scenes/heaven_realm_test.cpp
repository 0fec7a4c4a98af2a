// The heaven realm: the map provider's chunks and land tests, the level's gate, void fall and cumulative
// boss, the buildings' heal pass and level changes, and the invasion's rules by difficulty.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/world/world_chest_tables.hpp"
#include "src/scenes/entities/defense_tower/light_defense_tower.hpp"
#include "src/scenes/entities/defense_tower/light_healing_tower.hpp"
#include "src/scenes/entities/defense_tower/light_stone_wall.hpp"
#include "src/scenes/entities/enemies/enemy_skull/enemy_skull.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_gate.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_invasion.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_level.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_map_provider.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_statue.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_camp_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_treasure_chest.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_treasure_chest_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/world_camp.hpp"
#include "src/scenes/levels/other_world_scenes/world_enemy_culler.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "tests/src/resources/placement/placement_test_support.hpp"
#include "tests/support/wall_floor_tile_set.hpp"

namespace {
// ---------------------------------------------------------------- the provider

class HeavenMap : public ::testing::Test {
protected:
    PlacementServices s;
    Node2D* level = nullptr;
    TileMapLayer* ground = nullptr;
    TileMapLayer* nav = nullptr;
    HeavenMapProvider* map = nullptr;
    void SetUp() override {
        level = s.tree->get_root()->make_child<Node2D>();
        ground = level->make_child<TileMapLayer>();
        nav = level->make_child<TileMapLayer>();
        map = level->add_child(std::make_unique<HeavenMapProvider>());
    }
};

TEST_F(HeavenMap, TheDrawnMapIsReportedAsChunksRowByRow) {
    ground->set_cell({-5, -5}, 0, {0, 0});
    ground->set_cell({30, 30}, 0, {0, 0});
    std::vector<Vector2i> heard;
    map->chunk_loaded.connect([&](Vector2i c) { heard.push_back(c); });
    map->setup(ground, nullptr, nav, nullptr, nullptr);
    map->begin();
    std::vector<Vector2i> expected;
    for (int y = -1; y <= 2; ++y)
        for (int x = -1; x <= 2; ++x) expected.emplace_back(x, y);
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(map->get_loaded_chunk_coords(), expected);
    EXPECT_EQ(map->cell_to_global({2, 3}), Vector2(32, 48));
    map->shutdown();
    EXPECT_TRUE(map->get_loaded_chunk_coords().empty());
    EXPECT_FALSE(map->is_land_for_camp({0, 0}, 0));
}

TEST_F(HeavenMap, VoidCellsAreNeverCampLandAndTwoVoidSidesMakeACorner) {
    for (int y = -3; y <= 3; ++y)
        for (int x = -3; x <= 3; ++x) {
            ground->set_cell({x, y}, 0, {0, 0});
            nav->set_cell({x, y}, 0, {0, 0});
        }
    ground->set_cell({0, -1}, HeavenMapProvider::VOID_SOURCE, {2, 0});
    ground->set_cell({0, 1}, HeavenMapProvider::VOID_SOURCE, {2, 0});
    map->setup(ground, nullptr, nav, nullptr, nullptr);
    EXPECT_TRUE(map->is_land_void_corner({0, 0}));  // void north and south
    EXPECT_FALSE(map->is_land_void_corner({1, 0})); // none
    EXPECT_FALSE(map->is_land_for_camp({0, 1}, 0)); // void, though it has a navigation tile
    EXPECT_FALSE(map->is_land_for_camp({1, 0}, 1)); // its square touches the void
    EXPECT_TRUE(map->is_land_for_camp({2, 2}, 0));
}

// ---------------------------------------------------------------- the level

class HeavenLevelWorld : public ::testing::Test {
protected:
    PlacementServices s;
    HeavenLevel* level = nullptr;
    Player* player = nullptr;
    void open() {
        auto made = std::make_unique<HeavenLevel>();
        auto body = SceneRegistry::instantiate(Game::PLAYER_SCENE);
        player = dynamic_cast<Player*>(made->get_y_sort()->add_child(std::move(body)));
        level = s.tree->get_root()->add_child(std::move(made));
        s.tree->step(3);
    }
    // The gate open, the level built, each trip home counted in `homes`, and the player set down over
    // the void far out of the island: the next frame starts the fall.
    int homes = 0;
    void stand_over_the_void() {
        s.pm->mark_heaven_gate_opened();
        open();
        autoload<GameEvents>()->return_to_my_island_requested.connect([this] { ++homes; });
        player->set_global_position({-2000, -2000});
        level->_process(0.016);
    }
};

// The other world's camps, chests and culler serve the drawn map through the provider, under heaven's keys.
TEST_F(HeavenLevelWorld, CampsAndChestsStandOnTheDrawnMapUnderHeavensOwnKeys) {
    WorldChestTables::install();
    s.pm->mark_heaven_gate_opened();
    open();
    OtherWorldCampSpawner* camps = level->get_camp_spawner();
    OtherWorldTreasureChestSpawner* chests = level->get_chest_spawner();
    ASSERT_NE(camps, nullptr);
    ASSERT_NE(chests, nullptr);
    ASSERT_NE(level->get_culler(), nullptr);
    HeavenMapProvider* map = level->get_map_provider();
    EXPECT_EQ(camps->get_realm(), "heaven");
    EXPECT_EQ(chests->get_world(), static_cast<ChunkWorld*>(map));
    // Measured from the arrival, wherever the player stood when the level was built.
    EXPECT_EQ(map->world_center_tiles,
              HeavenMapProvider::global_to_cell(level->get_marker("HeavenSpawn")->get_global_position()));
    s.tree->step(30); // the queues take a few anchors a step
    // Camps on open cloud land, chests on the rim, wherever the player is.
    std::vector<Vector2i> camp_cells, chest_cells;
    for (const auto& e : camps->get_dormant_entries())
        camp_cells.push_back(HeavenMapProvider::global_to_cell(e.world_pos));
    for (Node* n : camps->get_spawned_nodes())
        if (auto* camp = dynamic_cast<Node2D*>(n))
            camp_cells.push_back(HeavenMapProvider::global_to_cell(camp->get_global_position()));
    for (const auto& e : chests->get_dormant_entries()) chest_cells.push_back(e.cell);
    for (Node* n : chests->get_spawned_nodes())
        chest_cells.push_back(n->get_meta(WorldTreasureChest::SPAWN_CELL_META).as_vector2i());
    EXPECT_GE(camp_cells.size(), 3u);
    EXPECT_GE(chest_cells.size(), 4u);
    for (Vector2i c : camp_cells) EXPECT_TRUE(map->is_land_for_camp(c, 2)) << c.x << "," << c.y;
    for (Vector2i c : chest_cells) EXPECT_TRUE(map->is_land_void_corner(c)) << c.x << "," << c.y;
    // A chest near the player holds the other world's loot; emptying it is heaven's loot, not the other world's.
    ASSERT_FALSE(chests->get_spawned_nodes().empty());
    auto* chest = dynamic_cast<OtherWorldTreasureChest*>(chests->get_spawned_nodes().front());
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->realm, "heaven");
    auto inv = chest->get_inventory_data();
    bool any = false;
    for (auto& slot : inv->slot_datas) any = any || (slot && slot->get_item_data());
    ASSERT_TRUE(any);
    for (auto& slot : inv->slot_datas) slot = nullptr;
    inv->emit_inventory_updated();
    const std::string key = chest->chest_key;
    EXPECT_EQ(s.pm->get_region_looted_chests(PlayerManager::Region::HEAVEN), std::vector<std::string>{key});
    EXPECT_TRUE(s.pm->get_region_looted_chests(PlayerManager::Region::OTHER_WORLD).empty());
    // The same seed on the next visit puts the same camps back.
    const std::vector<Vector2i> first = camp_cells;
    level->regenerate_world();
    s.tree->step(30);
    std::vector<Vector2i> again;
    for (const auto& e : camps->get_dormant_entries()) again.push_back(HeavenMapProvider::global_to_cell(e.world_pos));
    for (Node* n : camps->get_spawned_nodes())
        if (auto* camp = dynamic_cast<Node2D*>(n))
            again.push_back(HeavenMapProvider::global_to_cell(camp->get_global_position()));
    std::sort(again.begin(), again.end(), [](Vector2i a, Vector2i b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    std::vector<Vector2i> sorted = first;
    std::sort(sorted.begin(), sorted.end(), [](Vector2i a, Vector2i b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    EXPECT_EQ(again, sorted);
    WorldChestTables::uninstall();
}

// Where every camp of the realm stands (dormant or spawned), in cells, sorted.
std::vector<Vector2i> camp_cells_of(OtherWorldCampSpawner* camps) {
    std::vector<Vector2i> cells;
    for (const auto& e : camps->get_dormant_entries()) cells.push_back(HeavenMapProvider::global_to_cell(e.world_pos));
    for (Node* n : camps->get_spawned_nodes())
        if (auto* camp = dynamic_cast<Node2D*>(n))
            cells.push_back(HeavenMapProvider::global_to_cell(camp->get_global_position()));
    std::sort(cells.begin(), cells.end(), [](Vector2i a, Vector2i b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return cells;
}

// Camp enemies chase a player within their aggro range of wherever they stand, and stand up to 48 px from
// their camp: no camp may be that close to the arrivals or to the two characters on the plaza, on the first
// visit (the gate still up, the player arriving before it) as on later ones, or the player dies while
// talking to the mage before any invasion. Both visits lay out the same camps.
TEST_F(HeavenLevelWorld, NoCampReachesTheArrivalsOrTheCharactersOnAnyVisit) {
    for (bool gate_opened : {false, true}) {
        SCOPED_TRACE(gate_opened ? "a later visit" : "the first visit");
        if (gate_opened) {
            level->queue_free();
            s.tree->step(1);
            s.pm->mark_heaven_gate_opened();
        }
        open();
        s.tree->step(120);
        OtherWorldCampSpawner* camps = level->get_camp_spawner();
        ASSERT_NE(camps, nullptr);
        const std::vector<Vector2i> cells = camp_cells_of(camps);
        EXPECT_GE(cells.size(), 2u) << "the realm lost its camps";
        double aggro = 0.0;
        for (Node* n : camps->get_spawned_nodes())
            if (auto* camp = dynamic_cast<WorldCamp*>(n))
                for (Enemy* e : camp->get_live_enemies()) aggro = std::max(aggro, e->aggro_range);
        ASSERT_GT(aggro, 0.0) << "no camp came to life";
        const double reach = aggro;
        for (const char* spot : {"AscendSpawn", "HeavenSpawn", "Mage", "Craftsman"}) {
            const Vector2 at = level->get_marker(spot)->get_global_position();
            for (Vector2i c : cells)
                EXPECT_GT(double(level->get_map_provider()->cell_to_global(c).distance_to(at)), reach)
                    << "the camp at " << c.x << "," << c.y << " reaches " << spot;
        }
    }
}

TEST_F(HeavenLevelWorld, TheGateHealsEveryStepAndItsBreakOpensTheWayOnce) {
    open();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(level->is_in_group("heaven"));
    EXPECT_TRUE(level->is_world_ready());
    EXPECT_EQ(player->get_global_position(), level->get_marker("AscendSpawn")->get_global_position());
    HeavenGate* gate = level->get_gate();
    ASSERT_NE(gate, nullptr);
    HealthComponent* hp = gate->health_component;
    EXPECT_EQ(gate->heal_per_second, 300000);
    hp->set_current_health(1);
    s.tree->step(1);
    // 300000 a second is 5000 a step, more than the whole: one step heals it whole from any dent.
    EXPECT_EQ(gate->get_last_step_heal(), hp->get_max_health() - 1);
    EXPECT_EQ(hp->get_current_health(), hp->get_max_health());
    int died = 0;
    autoload<GameEvents>()->enemy_died.connect([&](Node*) { ++died; });
    gate->take_damage(hp->get_current_health() + 1);
    s.tree->step(2);
    EXPECT_EQ(died, 0);
    EXPECT_TRUE(s.pm->is_heaven_gate_opened());
    ASSERT_NE(level->get_gate_dialog(), nullptr);
    EXPECT_TRUE(s.tree->is_paused());
    level->get_gate_dialog()->confirmed.emit();
    s.tree->step(2);
    EXPECT_FALSE(s.tree->is_paused());
    EXPECT_EQ(player->get_global_position(), level->get_marker("HeavenSpawn")->get_global_position());
    EXPECT_EQ(level->get_gate(), nullptr);
}

// The gate falls only to what one step takes off it at once. The hardest instants a floor-60 fighter
// with the dark warrior's blade as it dropped can land (a blow of the blade and a tick of the hell cat
// set's fire in the same step), landed every step for ten seconds, leave it whole after every step; so does
// a stream one short of its whole health. The weakest such instant of the blade fused to two stars breaks
// it in that one step.
TEST_F(HeavenLevelWorld, TheGateFallsOnlyToABurstOfItsWholeHealthInOneStep) {
    open();
    HeavenGate* gate = level->get_gate();
    ASSERT_NE(gate, nullptr);
    HealthComponent* hp = gate->health_component;
    const int64_t full = hp->get_max_health();
    EXPECT_EQ(full, HeavenGate::MAX_HEALTH);
    constexpr int64_t FIRE_TICK = 150; // the hell cat set's fire
    struct Stream {
        const char* what;
        std::vector<int64_t> each_step;
    };
    const Stream streams[] = {
        {"the blade's hardest blow", {29}},
        {"the blade's hardest blow in the fire", {29, FIRE_TICK}},
        {"the blade's hardest blow in the fire, ten strength pills eaten", {39, FIRE_TICK}},
        {"three blows in one step, one short of the whole", {full / 3, full / 3, full - 1 - 2 * (full / 3)}},
    };
    const ObjectID id = gate->get_instance_id();
    for (const Stream& stream : streams) {
        SCOPED_TRACE(stream.what);
        int64_t lowest = full;
        for (int step = 0; step < 60 * 10 && ObjectDB::is_valid(id); ++step) {
            for (int64_t blow : stream.each_step) gate->take_damage(blow);
            lowest = std::min(lowest, hp->get_current_health());
            s.tree->step(1);
            ASSERT_TRUE(ObjectDB::is_valid(id)) << "the gate broke at step " << step;
            ASSERT_EQ(hp->get_current_health(), full) << "a step's dent outlasted the next step at step " << step;
        }
        EXPECT_LT(lowest, full) << "the blows did not land";
    }
    EXPECT_FALSE(s.pm->is_heaven_gate_opened());
    EXPECT_EQ(level->get_gate_dialog(), nullptr);

    // The two-star blade's weakest blow (33 with the ten pills' 10) in the fire: broken in that one step.
    gate->take_damage(43);
    gate->take_damage(FIRE_TICK);
    s.tree->step(2);
    EXPECT_FALSE(ObjectDB::is_valid(id)) << "the burst left the gate standing";
    EXPECT_TRUE(s.pm->is_heaven_gate_opened());
    EXPECT_NE(level->get_gate_dialog(), nullptr);
}

// Before the gate breaks, no walk gets past it: not over the bridge, and not round the bar along the void
// cloud on either side, straight or slanting. Once it is broken the bridge leads on.
TEST_F(HeavenLevelWorld, TheClosedGateIsTheOnlyWayOnTheRimIncluded) {
    open();
    HeavenGate* gate = level->get_gate();
    ASSERT_NE(gate, nullptr);
    const float gate_y = gate->get_global_position().y;
    auto cell = [](int x, int y) { return Vector2(float(x * 16 + 8), float(y * 16 + 8)); };
    struct Walk {
        const char* what;
        Vector2 from;
        std::vector<const char*> keys;
    };
    // The bridge is the cells 30 to 33 wide; the void cloud rims it at 29 and 34, and the row below widens.
    const Walk walks[] = {
        {"over the bridge", cell(31, 37), {"move_up"}},
        {"up the west rim", cell(29, 37), {"move_up"}},
        {"up the east rim", cell(34, 37), {"move_up"}},
        {"slanting west from the bridge", cell(30, 37), {"move_up", "move_left"}},
        {"slanting east from the bridge", cell(33, 37), {"move_up", "move_right"}},
        {"slanting in from the far west", cell(27, 37), {"move_up", "move_right"}},
        {"slanting in from the far east", cell(37, 37), {"move_up", "move_left"}},
        {"up the west rim's outer edge", cell(29, 37) - Vector2(7, 0), {"move_up"}},
        {"up the east rim's outer edge", cell(34, 37) + Vector2(7, 0), {"move_up"}},
    };
    Input& input = Input::get_singleton();
    auto walk = [&](const Walk& w) {
        player->stop_void_fall();
        player->set_global_position(w.from);
        s.tree->step(2);
        float northmost = w.from.y;
        for (const char* key : w.keys) input.action_press(key);
        // Four seconds, or until it stands past the gate (before it meets what waits beyond).
        for (int i = 0; i < 240 && northmost > gate_y - 80.0f; ++i) {
            s.tree->step(1);
            if (!player->is_void_falling) northmost = std::min(northmost, player->get_global_position().y);
        }
        for (const char* key : w.keys) input.action_release(key);
        s.tree->step(2);
        return northmost;
    };
    for (const Walk& w : walks) EXPECT_GT(walk(w), gate_y - 16.0f) << w.what << " got past the closed gate";
    // Broken, it lets the bridge walk through.
    gate->take_damage(gate->health_component->get_current_health() + 1);
    s.tree->step(2);
    ASSERT_NE(level->get_gate_dialog(), nullptr);
    level->get_gate_dialog()->confirmed.emit();
    s.tree->step(2);
    ASSERT_EQ(level->get_gate(), nullptr);
    ASSERT_FALSE(s.tree->is_paused());
    EXPECT_LT(walk(walks[0]), gate_y - 64.0f) << "the open bridge did not lead on";
}

// The bar across the bridge holds the way shut wherever the player could stand on the gate's row without
// falling: the ground test reaches 8 px past the bridge's cloud rim, so a bar only as wide as the bridge let
// a player walk round it on the rim and into heaven without breaking the gate.
TEST_F(HeavenLevelWorld, TheGateBarSpansEveryFootholdOfItsRow) {
    open();
    HeavenGate* gate = level->get_gate();
    ASSERT_NE(gate, nullptr);
    auto* bar = dynamic_cast<StaticBody2D*>(gate->find_child("GateBar", false));
    ASSERT_NE(bar, nullptr);
    auto* bar_shape = dynamic_cast<CollisionShape2D*>(bar->get_child(0));
    ASSERT_NE(bar_shape, nullptr);
    auto rect = std::dynamic_pointer_cast<RectangleShape2D>(bar_shape->get_shape());
    ASSERT_NE(rect, nullptr);
    EXPECT_NE(bar->get_collision_layer() & player->get_collision_mask(), 0u) << "the bar does not stop the player";
    float body_radius = 0.0f;
    for (int i = 0; i < player->get_child_count(); ++i)
        if (auto* shape = dynamic_cast<CollisionShape2D*>(player->get_child(i)))
            if (auto circle = std::dynamic_pointer_cast<CircleShape2D>(shape->get_shape()))
                body_radius = std::max(body_radius, circle->get_radius());
    ASSERT_GT(body_radius, 0.0f);
    const Vector2 centre = bar_shape->get_global_position();
    const float half = rect->get_size().x * 0.5f;
    int footholds = 0;
    for (float dx = -240.0f; dx <= 240.0f; dx += 1.0f) {
        const Vector2 at = centre + Vector2(dx, 0.0f);
        if (!level->has_ground_at(at)) continue;
        ++footholds;
        EXPECT_LT(std::abs(dx), half + body_radius) << "a player " << dx << " px beside the gate passes its bar";
    }
    EXPECT_GT(footholds, 48) << "the gate's row has no bridge under it";
}

TEST_F(HeavenLevelWorld, ALaterVisitHasNoGateAndArrivesInHeaven) {
    s.pm->mark_heaven_gate_opened();
    open();
    s.tree->step(1);
    EXPECT_EQ(level->get_gate(), nullptr);
    EXPECT_EQ(player->get_global_position(), level->get_marker("HeavenSpawn")->get_global_position());
}

TEST_F(HeavenLevelWorld, FallingMoreThan3000PxTakesThePlayerHomeOnce) {
    stand_over_the_void();
    EXPECT_TRUE(player->is_void_falling);
    // Sideways and upward moves add nothing; only the way down counts.
    player->set_global_position({-1000, -2100});
    level->_process(0.016);
    EXPECT_EQ(level->get_void_fall_distance(), 0.0);
    for (int y = -2100; y <= 1000; y += 100) {
        player->set_global_position({-1000, float(y)});
        level->_process(0.016);
    }
    EXPECT_EQ(homes, 1);
    EXPECT_TRUE(level->is_returning());
    player->set_global_position({-1000, 5000});
    level->_process(0.016);
    EXPECT_EQ(homes, 1);
}

// A player felled over the void (or while falling into it) is not carried home: its way out is the death
// menu, which the death announced a second later brings; a trip home would take the body out of the level
// first and the menu would never come.
TEST_F(HeavenLevelWorld, AFelledPlayerFallingIntoTheVoidIsNotCarriedHome) {
    stand_over_the_void();
    ASSERT_TRUE(player->is_void_falling);
    player->take_damage(player->get_current_health() + 1000000, 0.0, true, nullptr);
    s.tree->step(1);
    ASSERT_TRUE(player->is_in_dead_state());
    for (int y = -2000; y <= 2000; y += 100) {
        player->set_global_position({-2000, float(y)});
        level->_process(0.016);
    }
    EXPECT_EQ(homes, 0) << "the felled player was carried home";
    EXPECT_FALSE(level->is_returning());
}

TEST_F(HeavenLevelWorld, EveryEightiethCampKillTriesABossAtTheDepthOfItsTier) {
    s.pm->mark_heaven_gate_opened();
    open();
    Node2D* enemies = level->get_enemies_root();
    ASSERT_NE(enemies, nullptr);
    auto* grunt = enemies->add_child(SceneRegistry::instantiate(HeavenStatue::SCENE_PATH)); // any enemy kind
    // At the arrival, inside the camps' safe zone, the 80th kill brings no boss.
    for (int i = 0; i < 79; ++i) level->on_enemy_died(grunt);
    int before = enemies->get_child_count();
    level->on_enemy_died(grunt);
    EXPECT_EQ(level->get_cumulative_kills(), 80);
    EXPECT_EQ(enemies->get_child_count(), before);
    // Out on the western cloud fields the 160th does.
    HeavenMapProvider* map = level->get_map_provider();
    player->set_global_position(map->cell_to_global({8, 16}));
    for (int i = 0; i < 79; ++i) level->on_enemy_died(grunt);
    before = enemies->get_child_count();
    level->on_enemy_died(grunt);
    EXPECT_EQ(level->get_cumulative_kills(), 160);
    EXPECT_GT(enemies->get_child_count(), before); // the boss came
    // A kill outside the camps' container does not count.
    Node2D* other = level->get_y_sort()->make_child<Node2D>();
    level->on_enemy_died(other);
    EXPECT_EQ(level->get_cumulative_kills(), 160);
    // Depth by distance from the world centre with a tier step of 28 tiles.
    const Vector2i centre = level->get_map_provider()->world_center_tiles;
    player->set_global_position(level->get_map_provider()->cell_to_global(centre + Vector2i(27, 0)));
    EXPECT_EQ(level->cumulative_boss_depth(), 120);
    player->set_global_position(level->get_map_provider()->cell_to_global(centre + Vector2i(56, 0)));
    EXPECT_EQ(level->cumulative_boss_depth(), 122);
}

// ---------------------------------------------------------------- buildings

TEST_F(HeavenLevelWorld, AHealingTowerHealsThePlayerByItsAmountAndNeverItself) {
    s.pm->mark_heaven_gate_opened();
    open();
    auto* tower = level->get_y_sort()->add_child(std::make_unique<LightHealingTower>());
    tower->set_global_position(player->get_global_position() + Vector2(20, 0));
    s.tree->step(1);
    HealthComponent* php = player->get_node_as<HealthComponent>("HealthComponent");
    ASSERT_NE(php, nullptr);
    php->set_max_health(1000);
    php->set_current_health(900);
    tower->health_component->set_current_health(10);
    tower->heal_pass();
    EXPECT_EQ(php->get_current_health(), 1000); // 600 a pass, 100 missing: 100 back, never above the top
    EXPECT_EQ(tower->health_component->get_current_health(), 10);
    EXPECT_FALSE(tower->is_in_group(GameGroups::ENEMY));
    EXPECT_TRUE(tower->is_in_group(GameGroups::PLACED_OBJECT));
}

TEST_F(HeavenLevelWorld, AnUpgradeKeepsEveryStandingBuildingsHealthFraction) {
    s.pm->mark_heaven_gate_opened();
    open();
    auto* tower = level->get_y_sort()->add_child(std::make_unique<LightDefenseTower>());
    auto* wall = level->get_y_sort()->add_child(std::make_unique<LightStoneWall>());
    s.tree->step(1);
    EXPECT_EQ(tower->health_component->get_max_health(), 120000);
    tower->health_component->set_current_health(60000);
    s.pm->coins = 10000000;
    ASSERT_TRUE(s.buildings->upgrade(HeavenBuildingManager::PLACEABLE_TOWER));
    EXPECT_EQ(tower->health_component->get_max_health(), 127200);
    EXPECT_EQ(tower->health_component->get_current_health(), 63600);
    EXPECT_EQ(tower->get_tower_damage(), 6900);
    EXPECT_EQ(wall->health_component->get_max_health(), 600000); // another kind
    ASSERT_TRUE(s.buildings->upgrade(HeavenBuildingManager::PLACEABLE_WALL));
    EXPECT_EQ(wall->health_component->get_max_health(), 660000);
}

TEST_F(HeavenLevelWorld, ADestroyedBuildingDropsItsRecordWithoutAKill) {
    s.pm->mark_heaven_gate_opened();
    open();
    const std::string id = s.placed->add_object("light_defense_tower", {0, 0}, -1, "heaven");
    auto* tower = level->get_y_sort()->add_child(std::make_unique<LightDefenseTower>());
    tower->setup_new(id, 0);
    s.tree->step(1);
    int died = 0, destroyed = 0;
    autoload<GameEvents>()->enemy_died.connect([&](Node*) { ++died; });
    tower->tower_destroyed.connect([&] { ++destroyed; });
    tower->take_damage(tower->health_component->get_current_health());
    s.tree->step(2);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(died, 0);
    EXPECT_EQ(s.placed->find_record(id), nullptr);
}

TEST_F(HeavenLevelWorld, EnteringSpawnsTheHeavenRecordsOnly) {
    s.pm->mark_heaven_gate_opened();
    const std::string tower = s.placed->add_object("light_defense_tower", {400, 200}, -1, "heaven");
    const std::string chest = s.placed->add_object("storage_chest", {400, 200}, -1, "main");
    open();
    auto* node = dynamic_cast<LightDefenseTower*>(s.placed->get_runtime_node(tower));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->get_global_position(), Vector2(400, 200));
    EXPECT_EQ(node->get_placed_id(), tower);
    EXPECT_EQ(s.placed->get_runtime_node(chest), nullptr);
}

TEST_F(HeavenLevelWorld, TheWallFreesEnemyShotsThatReachIt) {
    s.pm->mark_heaven_gate_opened();
    open();
    auto* wall = level->get_y_sort()->add_child(std::make_unique<LightStoneWall>());
    s.tree->step(1);
    auto* shot = level->get_y_sort()->add_child(SceneRegistry::instantiate(EnemySkull::PROJECTILE_SCENE_PATH));
    ASSERT_NE(shot, nullptr);
    auto* area = shot->find_child_of_type<Area2D>(true);
    ASSERT_NE(area, nullptr);
    wall->block_projectile_area(area);
    EXPECT_TRUE(shot->is_queued_for_deletion());
    // A node of the wall's own is left alone.
    wall->block_projectile_area(wall->hurt_area);
    EXPECT_FALSE(wall->is_queued_for_deletion());
}

// ---------------------------------------------------------------- the invasion

class HeavenInvasionRun : public HeavenLevelWorld {
protected:
    HeavenInvasion* invasion = nullptr;
    QuestManager* quests = nullptr;
    void SetUp() override {
        quests = add_autoload<QuestManager>(s.tree->get_root());
        s.pm->mark_heaven_gate_opened();
        open();
        invasion = dynamic_cast<HeavenInvasion*>(s.tree->get_first_node_in_group(HeavenInvasion::GROUP));
        ASSERT_NE(invasion, nullptr);
        // A backpack with room for the quest's reward.
        auto bag = PlacementServices::inventory(20);
        player->set_inventory_data(bag);
        s.pm->register_player_inventory(bag);
    }
};

TEST_F(HeavenInvasionRun, WavesThenTheSkullKingThenTheWinPaysAndRaisesTheDifficulty) {
    invasion->start_invasion();
    EXPECT_FALSE(invasion->is_invasion_active()); // the quest is not active yet
    ASSERT_TRUE(quests->accept_quest(HeavenInvasion::QUEST_ID));
    invasion->start_invasion();
    ASSERT_TRUE(invasion->is_invasion_active());
    EXPECT_EQ(invasion->get_difficulty(), 1);
    invasion->_process(3.0);
    EXPECT_EQ(invasion->get_guardian_container()->get_child_count(), 2); // one at each spawn point
    for (int i = 0; i < 40; ++i) invasion->_process(3.0);
    ASSERT_TRUE(invasion->is_boss_spawned());
    Enemy* boss = invasion->get_boss();
    ASSERT_NE(boss, nullptr);
    EXPECT_TRUE(boss->has_meta(HeavenInvasion::BOSS_META));
    EXPECT_EQ(boss->get_player(), invasion->get_statue());
    const int64_t coins = s.pm->coins;
    autoload<GameEvents>()->emit_enemy_died(boss);
    EXPECT_FALSE(invasion->is_invasion_active());
    EXPECT_TRUE(invasion->is_invasion_completed());
    EXPECT_GE(s.pm->coins - coins, HeavenInvasion::win_bonus(1)); // the bonus, and the quest's own reward
    EXPECT_EQ(quests->get_quest_completion_count(HeavenInvasion::QUEST_ID), 1);
}

TEST_F(HeavenInvasionRun, AFallenStatueFailsTheQuestAndStandsAgainAtHome) {
    ASSERT_TRUE(quests->accept_quest(HeavenInvasion::QUEST_ID));
    invasion->start_invasion();
    HeavenStatue* statue = invasion->get_statue();
    ASSERT_NE(statue, nullptr);
    const Vector2 home = statue->get_position();
    statue->take_damage(statue->health_component->get_current_health());
    s.tree->step(3);
    EXPECT_FALSE(invasion->is_invasion_active());
    EXPECT_EQ(quests->get_quest_state(HeavenInvasion::QUEST_ID), QuestManager::QuestState::FAILED);
    HeavenStatue* rebuilt = invasion->get_statue();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, statue);
    EXPECT_EQ(rebuilt->get_position(), home);
    EXPECT_EQ(quests->get_quest_completion_count(HeavenInvasion::QUEST_ID), 0);
}

// ---------------------------------------------------------------- the invasion's rules

TEST(HeavenInvasionRules, DifficultyDrivesIntervalCapAndCoins) {
    struct {
        int64_t d;
        double interval;
        int64_t cap;
        int64_t coins, elite, bonus;
    } cases[] = {
        {1, 3.0, 12, 25450, 50900, 40000},      {5, 2.2, 24, 57450, 114900, 200000},
        {11, 1.0, 40, 105450, 210900, 440000},  {12, 0.8, 40, 113450, 226900, 480000},
        {40, 0.8, 40, 337450, 674900, 1600000},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(HeavenInvasion::spawn_interval(c.d), c.interval) << c.d;
        EXPECT_EQ(HeavenInvasion::alive_cap(c.d), c.cap) << c.d;
        EXPECT_EQ(HeavenInvasion::guardian_coins(c.d, false), c.coins) << c.d;
        EXPECT_EQ(HeavenInvasion::guardian_coins(c.d, true), c.elite) << c.d;
        EXPECT_EQ(HeavenInvasion::win_bonus(c.d), c.bonus) << c.d;
    }
    const int64_t huge = int64_t(1) << 62;
    EXPECT_EQ(HeavenInvasion::alive_cap(huge), 40);
    EXPECT_GT(HeavenInvasion::win_bonus(huge), 0);
    EXPECT_GT(HeavenInvasion::guardian_coins(huge, true), 0);
}
} // namespace
