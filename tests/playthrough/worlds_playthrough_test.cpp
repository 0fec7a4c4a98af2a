// The endless worlds and the sky realm from the main menu, by input events. A player places the teleport
// stele on the home island from the hot bar and takes it to the deep jungle: walks to the nearest
// treasure chest the world promises, new chunks streaming in on the way, opens it and takes everything;
// back to the menu through the pause menu, home again to the stele and on to the other world, whose ash
// islands lie over a void: the player steers by the ground it sees, cell by cell over the painted ash and
// round the lava, clear of the camps, to the nearest chest that can be reached over land (walking out to
// the edge of the land in sight, and so streaming new chunks in, until one can), and empties it. In the
// sky realm the player talks to the mage, accepts his guard quest, places a light defence tower beside
// the statue, starts the invasion and watches the tower hold the statue through the two minutes of waves
// and bring down the skull king: the countdown goes, the win's toast shows, its bonus is paid and the
// player walks over the coins the king left. A second process on the same folder finds the stele and the
// tower where they were put, the chests of both worlds recorded as looted, the defence recorded as won
// once and its coins kept.
//
// The profile is prepared: the stele is unlocked by rescuing the island lord's daughter and its two
// further destinations by the island lord's quests, which take many nights of play; the stele and the
// tower come from the workbench and the craftsman; the sky realm's gate is marked broken, since a new
// player's sword cannot outpace its healing (300000 a second) and it is the only way on to the mage. The player is
// dressed as one who has come this far: the hell cat's set and 5000 permanent health, since a camp skull of the other
// world takes some 600 health a bite and its camps stand within reach of the landing, and a skull of the invasion fells
// a new player at once (so the player watches the defence from the square); a camp's pack still brings the player down
// now and then in the other world, and the player then tries again from the death menu, as a person would. The world
// seeds are the fresh profile's own, so every run walks a different map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/line_2d.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "engine/ui/button.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/world_region.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/defense_tower/light_defense_tower.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/npc/mage_npc.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/placed_teleport_stele/placed_teleport_stele.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_invasion.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_invasion_hud.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_level.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_statue.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/mist_jungle_deep/infinite_jungle_deep_streamer.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_treasure_chest_spawner.hpp"
#include "src/scenes/levels/mist_jungle_deep/mist_jungle_deep_level.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/levels/other_world_scenes/anchor_grid_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/infinite_other_world_streamer.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_camp_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_level.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_tileset_factory.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_treasure_chest_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/world_treasure_chest.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "worlds_script.hpp"

using namespace island_script;

namespace {

constexpr const char* TOWER = "res://resources/items/placeables/light_defense_tower";
constexpr int64_t PERMANENT_MAX_HEALTH = 5000;
// The invasion's two minutes of waves, the skull king's fight and a margin.
constexpr double INVASION_MAX_SEC = 200.0;
// A camp's monsters wake within 300 px: the other world's walk keeps farther off where it can.
constexpr float CAMP_CLEARANCE_PX = 340.0f;
// A chest this near a camp is left for another.
constexpr float CHEST_CAMP_GAP_PX = 240.0f;
// Visits of the other world before its walk gives up.
constexpr int OTHER_WORLD_VISITS = 3;
// Walks out to the edge of the land in sight before the other world's walk gives up finding a chest.
constexpr int LOOKS_ROUND = 16;

void write_profile() {
    using K = ProfileKeys;
    const Json profile = {
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::HEAVEN_GATE_OPENED, true},
        {K::RESCUED_NPCS, Json::array({Game::DAUGHTER_NPC})},
        {K::HEAVEN_GATE_OPENED, true},
        {K::QUEST_STATES, quests_completed({Game::OTHER_WORLD_QUEST, Game::HEAVEN_GATEWAY_QUEST})},
        {K::INVENTORY_SLOTS,
         Json::array({stack(PlayerManager::STARTER_LONG_SWORD), stack(STELE), stack(POTION, 30), stack(TOWER)})},
        {K::EQUIP_SLOTS, whole_set_worn(HELL_CAT_SET)},
        {K::PERMANENT_MAX_HEALTH_FLAT, PERMANENT_MAX_HEALTH},
    };
    save_profile(profile);
}

// Walks in legs of a few seconds (long enough for the walk's own sidestep round an obstacle), drinking with the
// quick-use key when low, as a person crossing a world would.
bool walk_watchfully(GameDriver& d, Vector2 target, double radius, double max_sec) {
    for (double spent = 0.0; spent < max_sec; spent += 4.0) {
        PlayerBody* body = d.player();
        if (body == nullptr || body->get_current_health() <= 0) return false;
        menu_script::drink_when_low(d);
        // A way out walked into on the way (the deep jungle's exit stands by the start) asks first: no.
        for (PanelConfirmDialog* dialog : d.find_nodes<PanelConfirmDialog>())
            if (dialog->is_visible_in_tree() && dialog->cancel_button != nullptr) {
                d.click(dialog->cancel_button);
                d.frames(5);
            }
        if (d.walk_to(target, radius, 4.0)) return true;
    }
    return false;
}

int64_t backpack_items() {
    int64_t n = 0;
    if (auto bag = backpack())
        for (const auto& slot : bag->slot_datas)
            if (slot && slot->has_item()) n += slot->get_quantity();
    return n;
}

// The chest the player stands beside: opened with the interact key and emptied by its "take all" button.
// Answers the number of items taken.
int64_t loot_chest_beside(GameDriver& d, WorldTreasureChest* chest) {
    const ObjectID chest_id = chest->get_instance_id();
    EXPECT_EQ(interact_target(d), chest->get_name());
    const int64_t held_before = backpack_items();
    InventoryInterface* ui = worlds_script::open_chest_beside(d);
    if (ui == nullptr) {
        ADD_FAILURE() << "the chest did not open";
        return 0;
    }
    auto* grid = dynamic_cast<InventoryGridPanel*>(ui->get_external_panel()->panel_control());
    Button* take_all = grid != nullptr ? grid->get_header_button("WithdrawAllButton") : nullptr;
    if (take_all == nullptr || !take_all->is_visible_in_tree()) {
        ADD_FAILURE() << "the chest panel shows no take-all button";
        return 0;
    }
    d.click(take_all);
    d.frames(10);
    EXPECT_EQ(object_from_id<WorldTreasureChest>(chest_id), nullptr) << "the emptied chest stayed";
    if (ui->is_visible()) d.tap_key(Key::TAB);
    d.frames(5);
    return backpack_items() - held_before;
}

// The walk out and the chest: from the start to the nearest chest the world promises (a person sees
// where the chests lie on the way), counting the chunks that stream in on the way; then the chest opened
// and emptied by its "take all" button. Answers the number of items taken.
int64_t walk_out_and_loot(GameDriver& d, ChunkWorld* world, AnchorGridSpawner* chests) {
    const std::vector<Vector2i> at_start(world->loaded_chunks().begin(), world->loaded_chunks().end());
    // The chests by distance; one that cannot be reached (lava, rock in the way) is left for the next.
    std::vector<Vector2> goals;
    auto look_around = [&] {
        goals.clear();
        for (const AnchorGridSpawner::DormantEntry& e : chests->get_dormant_entries()) goals.push_back(e.world_pos);
        for (Node* n : chests->get_spawned_nodes())
            if (auto* c = dynamic_cast<Node2D*>(n)) goals.push_back(c->get_global_position());
    };
    // Nothing in sight yet: out into the world in widening steps until a chest shows.
    look_around();
    for (int i = 0; i < 8 && goals.empty(); ++i) {
        walk_watchfully(d, d.player_position() + Vector2(240.0f, 0.0f).rotated(float(i) * 1.9f), 20.0, 4.0);
        look_around();
    }
    const Vector2 from = d.player_position();
    std::sort(goals.begin(), goals.end(),
              [&](Vector2 a, Vector2 b) { return (a - from).length_squared() < (b - from).length_squared(); });
    if (goals.empty()) {
        ADD_FAILURE() << "the world promises no chest";
        return 0;
    }
    bool arrived = false;
    for (size_t i = 0; i < goals.size() && i < 3 && !arrived; ++i) arrived = walk_watchfully(d, goals[i], 60.0, 25.0);
    if (!arrived) {
        ADD_FAILURE() << "no walk to the three nearest chests arrived (the nearest " << (goals[0] - from).length()
                      << " px away; the player at " << d.player_position().x << ", " << d.player_position().y
                      << " with " << (d.player() != nullptr ? d.player()->get_current_health() : -1) << " health)";
        return 0;
    }
    WorldTreasureChest* chest = nullptr;
    float nearest = std::numeric_limits<float>::max();
    for (WorldTreasureChest* c : d.find_nodes<WorldTreasureChest>())
        if (const float dist = (c->get_global_position() - d.player_position()).length(); dist < nearest) {
            nearest = dist;
            chest = c;
        }
    if (chest == nullptr) {
        ADD_FAILURE() << "no chest stands where the world promised one";
        return 0;
    }
    if (!walk_watchfully(d, chest->get_global_position() + Vector2(0, -20), 5.0, 20.0)) {
        ADD_FAILURE() << "the player could not get beside the chest";
        return 0;
    }
    const int64_t taken = loot_chest_beside(d, chest);
    // New chunks stream in as the player walks on. A chest can lie by the landing, inside the chunks laid
    // at the start: then the player walks on out in legs, as on the way out, until the world streams.
    auto streamed = [&] {
        size_t n = 0;
        for (Vector2i c : world->loaded_chunks())
            if (std::find(at_start.begin(), at_start.end(), c) == at_start.end()) ++n;
        return n;
    };
    for (int i = 0; i < 8 && streamed() == 0; ++i)
        walk_watchfully(d, d.player_position() + Vector2(240.0f, 0.0f).rotated(float(i) * 1.9f), 20.0, 4.0);
    EXPECT_GT(streamed(), 0u) << "no new chunk streamed in on a walk of " << (d.player_position() - from).length()
                              << " px";
    return taken;
}

// The other world's walk: its islands lie over a void, so the player steers by the ground it sees, over
// the painted ash and round the lava, keeping clear of the camps, to a cell beside the nearest chest the
// world promises that can be reached over land; where none can be reached yet, it walks out to the edge
// of the land in sight until new chunks stream in and look again. Answers the chest's key ("" when none
// was looted) and counts in `streamed` the chunks that came in on the way. A player who falls on the way
// fails the test only on the `last_try`.
std::string walk_to_and_loot_an_other_world_chest(GameDriver& d, OtherWorldLevel* level, size_t* streamed,
                                                  bool last_try) {
    using namespace worlds_script;
    InfiniteOtherWorldStreamer* world = level->get_streamer();
    OtherWorldTreasureChestSpawner* chests = level->get_chest_spawner();
    const LandView view = other_world_view(level, CAMP_CLEARANCE_PX);
    const std::vector<Vector2i> at_start = world->get_loaded_chunk_coords();
    auto count_streamed = [&] {
        size_t n = 0;
        for (Vector2i c : world->get_loaded_chunk_coords())
            if (std::find(at_start.begin(), at_start.end(), c) == at_start.end()) ++n;
        return n;
    };
    // The chests the world promises, leaving out those that stand in a camp.
    auto promised = [&] {
        std::vector<Vector2> at;
        for (const AnchorGridSpawner::DormantEntry& e : chests->get_dormant_entries()) at.push_back(e.world_pos);
        for (Node* n : chests->get_spawned_nodes())
            if (auto* c = dynamic_cast<Node2D*>(n)) at.push_back(c->get_global_position());
        const std::vector<Vector2> camps = view.camp_positions();
        std::erase_if(at, [&](Vector2 chest) {
            return std::any_of(camps.begin(), camps.end(),
                               [&](Vector2 camp) { return camp.distance_to(chest) < CHEST_CAMP_GAP_PX; });
        });
        return at;
    };
    // The land cells beside each promised chest (the chest itself stands on its cell).
    auto chest_cells = [&] {
        std::vector<Vector2i> beside;
        for (Vector2 pos : promised()) add_land_beside(view, view.cell_of(pos), &beside);
        return beside;
    };
    // The land at the edge of what has streamed in (a land cell with no ground painted beside it); with
    // `outwards`, only the edge farther out from the landing than the player stands, so that each look
    // round leads on.
    auto edge_cells = [&](bool outwards) {
        const Vector2i centre = world->world_center_tiles;
        const Vector2i here = view.cell_of(d.player_position());
        auto tiles_out = [&](Vector2i c) { return std::hypot(float(c.x - centre.x), float(c.y - centre.y)); };
        const float out_from = tiles_out(here) + 8.0f;
        std::vector<Vector2i> edge;
        const int size = world->used_chunk_size();
        for (Vector2i chunk : world->get_loaded_chunk_coords())
            for (int x = 0; x < size; ++x)
                for (int y = 0; y < size; ++y) {
                    const Vector2i cell = chunk * size + Vector2i(x, y);
                    if (!view.is_land(cell) || (outwards && tiles_out(cell) < out_from)) continue;
                    for (Vector2i s : {Vector2i(1, 0), Vector2i(-1, 0), Vector2i(0, 1), Vector2i(0, -1)})
                        if (view.ground->get_cell_source_id(cell + s) < 0) {
                            edge.push_back(cell);
                            break;
                        }
                }
        return edge;
    };
    std::vector<Vector2> headed_for; // the far chests walked towards, once per look
    for (int attempt = 0; attempt < LOOKS_ROUND; ++attempt) {
        const Vector2i here = view.cell_of(d.player_position());
        std::vector<Vector2i> path = land_path(view, here, chest_cells());
        const bool to_chest = !path.empty();
        if (!to_chest) {
            // A chest promised beyond the land in sight: towards the edge nearest to it, twice at most (one
            // that still cannot be reached then lies on another island). None: outwards.
            std::vector<Vector2i> edge = edge_cells(false);
            std::vector<Vector2> far_chests = promised();
            std::erase_if(far_chests, [&](Vector2 c) {
                return std::count_if(headed_for.begin(), headed_for.end(),
                                     [&](Vector2 h) { return h.distance_to(c) < 1.0f; }) >= 2;
            });
            if (!far_chests.empty() && !edge.empty()) {
                const Vector2 goal = *std::min_element(far_chests.begin(), far_chests.end(), [&](Vector2 a, Vector2 b) {
                    return a.distance_to(d.player_position()) < b.distance_to(d.player_position());
                });
                headed_for.push_back(goal);
                std::sort(edge.begin(), edge.end(), [&](Vector2i a, Vector2i b) {
                    return view.centre_of(a).distance_to(goal) < view.centre_of(b).distance_to(goal);
                });
                edge.resize(std::min<size_t>(edge.size(), 40));
                path = land_path(view, here, edge);
            }
            if (path.empty()) path = land_path(view, here, edge_cells(true));
            // Nowhere on: to any edge of the land in sight, which streams in what lies beyond it.
            if (path.empty()) path = land_path(view, here, edge_cells(false));
        }
        if (path.empty()) {
            ADD_FAILURE() << "no way over land leads anywhere from " << here.x << "," << here.y;
            return "";
        }
        if (!walk_path(d, view, path, 60.0)) {
            if (!last_try && (d.player() == nullptr || d.player()->get_current_health() <= 0)) return "";
            std::string near;
            for (Enemy* e : d.find_nodes<Enemy>())
                if (e->get_global_position().distance_to(d.player_position()) < 300.0f)
                    near += " " + e->get_name() + "(" + std::to_string(e->attack_damage) + ")";
            ADD_FAILURE() << "the walk over land did not arrive (the player at " << d.player_position().x << ", "
                          << d.player_position().y << " with "
                          << (d.player() != nullptr ? d.player()->get_current_health() : -1)
                          << " health; monsters near:" << near << ")";
            return "";
        }
        if (!to_chest) continue;
        d.frames(10);
        WorldTreasureChest* chest = nullptr;
        float nearest = 40.0f;
        for (WorldTreasureChest* c : d.find_nodes<WorldTreasureChest>())
            if (const float dist = (c->get_global_position() - d.player_position()).length(); dist < nearest) {
                nearest = dist;
                chest = c;
            }
        if (chest == nullptr) {
            ADD_FAILURE() << "no chest stands where the world promised one";
            return "";
        }
        const std::string key = chest->chest_key;
        EXPECT_GT(loot_chest_beside(d, chest), 0) << "the other world's chest gave nothing";
        // New chunks stream in as the player walks on: out to the edge of the land in sight if the chest lay
        // within the chunks laid at the start.
        for (int i = 0; i < 3 && count_streamed() == 0; ++i) {
            const std::vector<Vector2i> out = land_path(view, view.cell_of(d.player_position()), edge_cells(true));
            if (out.empty() || !walk_path(d, view, out, 60.0)) break;
        }
        *streamed = count_streamed();
        return key;
    }
    ADD_FAILURE() << "no chest could be reached over land after " << LOOKS_ROUND << " looks round";
    return "";
}

} // namespace

TEST(WorldsPlaythrough, FirstRunWalksTheDeepJungleAndTheOtherWorld) {
    write_profile();
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    ASSERT_TRUE(go_home(d));
    ASSERT_TRUE(d.walk_to({60.0f, 90.0f}, 6.0, 10.0));
    ASSERT_TRUE(place_from_hot_bar(d, Key::KEY_2, STELE, {{0, 40}, {40, 40}, {-40, 40}}))
        << "the stele could not be placed";

    auto* jungle = worlds_script::travel_by_stele<MistJungleDeepLevel>(d, "deep_jungle");
    ASSERT_NE(jungle, nullptr);
    EXPECT_GT(walk_out_and_loot(d, jungle->get_streamer(), jungle->get_chest_spawner()), 0)
        << "the deep jungle's chest gave nothing";
    ASSERT_TRUE(leave_to_main_menu(d));

    ASSERT_TRUE(go_home(d));
    auto* other = worlds_script::travel_by_stele<OtherWorldLevel>(d, "other_world");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->get_streamer()->loaded_chunks().empty()) << "the other world streamed no chunk";
    // A camp's pack now and then brings the player down on the way: the death menu's way back to the main
    // menu, home and through the stele again, to a new other world, as a person tries again.
    size_t streamed = 0;
    std::string key;
    for (int visit = 0; visit < OTHER_WORLD_VISITS && key.empty(); ++visit) {
        if (visit > 0) {
            ASSERT_TRUE(d.run_until(
                [&] { return d.find_node<DeathMenu>() != nullptr && d.find_node<DeathMenu>()->is_visible_in_tree(); },
                10.0))
                << "no death menu after the fall in the other world";
            d.frames(30);
            d.click(d.find_node<DeathMenu>()->get_back_main_menu_button());
            ASSERT_TRUE(d.run_until([&] { return d.find_node<MainMenu>() != nullptr && d.player() == nullptr; }, 20.0))
                << "the death menu did not lead back to the main menu";
            d.frames(30);
            ASSERT_TRUE(go_home(d));
            other = worlds_script::travel_by_stele<OtherWorldLevel>(d, "other_world");
            ASSERT_NE(other, nullptr);
        }
        key = walk_to_and_loot_an_other_world_chest(d, other, &streamed, visit + 1 == OTHER_WORLD_VISITS);
    }
    ASSERT_FALSE(key.empty());
    EXPECT_GT(streamed, 0u) << "no new chunk streamed in on the other world's walk";
    auto* pm = autoload<PlayerManager>();
    EXPECT_TRUE(pm->is_region_chest_looted(WorldRegion::OTHER_WORLD, key)) << "the looted chest was not recorded";
    ASSERT_TRUE(leave_to_main_menu(d));
}

TEST(WorldsPlaythrough, FirstRunHoldsTheSkyRealmThroughAnInvasion) {
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    ASSERT_TRUE(go_home(d));
    auto* heaven = worlds_script::travel_by_stele<HeavenLevel>(d, "heaven");
    ASSERT_NE(heaven, nullptr);
    EXPECT_EQ(heaven->get_gate(), nullptr) << "the gate broken on an earlier visit stands again";
    auto* mage = d.find_node<MageNpc>();
    auto* invasion = d.find_node<HeavenInvasion>();
    ASSERT_NE(mage, nullptr);
    ASSERT_NE(invasion, nullptr);
    ASSERT_NE(invasion->get_statue(), nullptr);
    const Vector2 mage_at = mage->get_global_position();
    ASSERT_TRUE(d.walk_to(mage_at + Vector2(0, 14), 6.0, 20.0)) << "the player could not reach the mage";
    EXPECT_EQ(interact_target(d), mage->get_name());
    d.tap_key(Key::E);
    d.frames(5);
    ChatBubble* bubble = mage->get_chat_bubble();
    ASSERT_TRUE(bubble->accept_quest_button->is_visible_in_tree()) << "the mage offers no quest";
    d.click(bubble->accept_quest_button);
    d.frames(5);
    auto* quests = autoload<QuestManager>();
    ASSERT_NE(quests, nullptr);
    EXPECT_EQ(quests->get_quest_state(MageNpc::QUEST_ID), QuestManager::QuestState::ACTIVE);

    // The tower goes up beside the statue, where the skulls from both rifts come within its reach.
    const Vector2 statue_at = invasion->get_statue()->get_global_position();
    ASSERT_TRUE(d.walk_to(statue_at + Vector2(0, 40), 6.0, 20.0)) << "the player could not reach the statue";
    ASSERT_TRUE(place_from_hot_bar(d, Key::KEY_4, TOWER, {{0, 24}, {24, 24}, {-24, 24}, {24, 0}, {-24, 0}}))
        << "the tower could not be placed in the sky realm";
    std::vector<LightDefenseTower*> towers = d.find_nodes<LightDefenseTower>();
    ASSERT_EQ(towers.size(), 1u);
    const ObjectID tower_id = towers[0]->get_instance_id();

    ASSERT_TRUE(d.walk_to(mage_at + Vector2(0, 14), 6.0, 20.0)) << "the player could not get back to the mage";
    d.tap_key(Key::E);
    d.frames(5);
    ASSERT_TRUE(bubble->action_button->is_visible_in_tree()) << "the mage shows no start button";
    d.click(bubble->action_button);
    d.frames(5);
    ASSERT_TRUE(invasion->is_invasion_active()) << "the start button started no invasion";
    auto* hud = invasion->get_hud();
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->is_visible()) << "the invasion shows no countdown";
    const int64_t coins_before = coins();

    // The defence: one bite of a skull at this depth fells a new player, so the player watches from the
    // square south of the statue, out of the skulls' way, drinking when low, while the tower holds the
    // statue through the waves and brings the skull king down.
    const Vector2 lookout = mage_at + Vector2(0, 60);
    const worlds_script::InvasionWatch stood =
        worlds_script::stand_out_invasion(d, invasion, tower_id, lookout, INVASION_MAX_SEC);
    ASSERT_TRUE(stood.ended) << "the invasion had not ended after " << INVASION_MAX_SEC << " s ("
                             << invasion->get_elapsed() << " s in, the boss " << (stood.boss_came ? "come" : "not come")
                             << ")";
    ASSERT_NE(d.player(), nullptr);
    EXPECT_GT(d.player()->get_current_health(), 0) << "the player fell in the invasion";
    EXPECT_TRUE(stood.tower_fired) << "the tower never fired at the skulls";
    EXPECT_TRUE(stood.boss_came) << "the skull king never came";
    // The end as the player sees it: the countdown gone, the win's toast, the bonus and the quest's own
    // reward in the wallet, the mage's quest done.
    EXPECT_TRUE(invasion->is_invasion_completed()) << "the invasion ended without a win";
    EXPECT_FALSE(hud->is_visible()) << "the countdown stayed on screen";
    EXPECT_TRUE(toast_shows(d, LocaleManager::tr_fmt(HeavenInvasion::MSG_WIN, {"1", "40000"}), 6.0))
        << "the win's toast did not show";
    EXPECT_GE(coins() - coins_before, HeavenInvasion::win_bonus(1)) << "the win paid no bonus";
    EXPECT_EQ(quests->get_quest_completion_count(MageNpc::QUEST_ID), 1);
    EXPECT_NE(quests->get_quest_state(MageNpc::QUEST_ID), QuestManager::QuestState::ACTIVE);
    EXPECT_NE(invasion->get_statue(), nullptr) << "the statue fell to the waves";
    // The skull king's own drops stay on the field after the win's clearing: the player walks over them.
    Node2D* field = invasion->get_guardian_container();
    ASSERT_NE(field, nullptr);
    const int64_t coins_at_win = coins();
    int drops = 0;
    for (int i = 0; i < 40; ++i) {
        Node2D* drop = nullptr;
        for (int k = 0; k < field->get_child_count() && drop == nullptr; ++k)
            if (auto* p = dynamic_cast<Node2D*>(field->get_child(k));
                p != nullptr && !p->is_queued_for_deletion() && p->is_in_group(GameGroups::PICKUP))
                drop = p;
        if (drop == nullptr) break;
        ++drops;
        const ObjectID drop_id = drop->get_instance_id();
        d.walk_to(drop->get_global_position(), 3.0, 8.0);
        d.seconds(0.5);
        if (object_from_id<Node2D>(drop_id) != nullptr) d.seconds(1.5);
    }
    EXPECT_GT(drops, 0) << "the skull king left nothing on the field";
    EXPECT_GT(coins(), coins_at_win) << "the skull king's coins could not be picked up";
    ASSERT_TRUE(leave_to_main_menu(d));
}

TEST(WorldsPlaythrough, SecondRunFindsTheSteleTheTowerAndTheLoot) {
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    auto* placed = autoload<PlacedObjectManager>();
    ASSERT_NE(placed, nullptr);
    bool stele = false;
    for (const Json& record : placed->get_objects())
        if (record.is_object() && record.value("placeable_id", std::string()) == "teleport_stele") stele = true;
    EXPECT_TRUE(stele) << "the stele's record was not saved";
    EXPECT_EQ(count_in_backpack(STELE), 0);
    EXPECT_EQ(count_in_backpack(TOWER), 0);
    auto* quests = autoload<QuestManager>();
    ASSERT_NE(quests, nullptr);
    // The invasion's record: the defence won once, so the next one runs a step harder; its bonus stayed.
    EXPECT_EQ(quests->get_quest_completion_count(MageNpc::QUEST_ID), 1) << "the won defence was not recorded";
    EXPECT_NE(quests->get_quest_state(MageNpc::QUEST_ID), QuestManager::QuestState::ACTIVE);
    EXPECT_GE(coins(), HeavenInvasion::win_bonus(1)) << "the defence's bonus was not saved";
    // The chests emptied in the deep jungle and the other world stay looted until the next visit clears
    // them, and no emptied chest left its contents behind.
    auto* pm = autoload<PlayerManager>();
    ASSERT_NE(pm, nullptr);
    for (WorldRegion region : {WorldRegion::DEEP_JUNGLE, WorldRegion::OTHER_WORLD}) {
        const std::vector<std::string> looted = pm->get_region_looted_chests(region);
        EXPECT_FALSE(looted.empty()) << "no looted chest was saved for region " << int(region);
        for (const std::string& key : looted)
            EXPECT_TRUE(pm->region_world_state().chest_state(region, key).empty())
                << "the looted chest " << key << " kept its contents";
    }
    ASSERT_TRUE(go_home(d));
    EXPECT_NE(d.find_node<PlacedTeleportStele>(), nullptr) << "the stele is gone from the home island";
    auto* heaven = worlds_script::travel_by_stele<HeavenLevel>(d, "heaven");
    ASSERT_NE(heaven, nullptr);
    EXPECT_EQ(d.find_nodes<LightDefenseTower>().size(), 1u) << "the tower did not come back in the sky realm";
}
