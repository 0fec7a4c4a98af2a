// The endless worlds and the sky realm from the main menu, by input events. A player places the teleport
// stele on the home island from the hot bar and takes it to the deep jungle: walks to the nearest
// treasure chest the world promises, new chunks streaming in on the way, opens it and takes everything;
// back to the menu through the pause menu, home again to the stele and on to the other world, where the
// chunks round the landing have streamed in. In the sky realm the player talks to the mage, accepts his
// guard quest, places a light defence tower beside the statue, starts the invasion and watches the tower
// hold the statue through the two minutes of waves and bring down the skull king: the countdown goes, the
// win's toast shows and its bonus is paid. A second process on the same folder finds the stele and the
// tower where they were put, the defence recorded as won once and its coins kept.
//
// Not played: a walk and a chest in the other world (its islands lie over a void the scripted walk cannot
// see to keep clear of).
//
// The profile is prepared: the stele is unlocked by rescuing the island lord's daughter and its two
// further destinations by the island lord's quests, which take many nights of play; the stele and the
// tower come from the workbench and the craftsman; the sky realm's gate is marked broken, since a new
// player's sword cannot outpace its healing; the gold armour keeps the walks short enough to survive. The
// world seeds are the fresh profile's own, so every run walks a different map.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/line_2d.hpp"
#include "engine/ui/button.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/defense_tower/light_defense_tower.hpp"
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
#include "src/scenes/levels/other_world_scenes/infinite_other_world_streamer.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_level.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_treasure_chest_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/world_treasure_chest.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

using namespace island_script;

namespace {

constexpr const char* STELE = "res://resources/items/placeables/teleport_stele";
constexpr const char* TOWER = "res://resources/items/placeables/light_defense_tower";
constexpr const char* HEALING_POTION = "res://resources/items/consumables/高级治疗药水";
// The invasion's two minutes of waves, the skull king's fight and a margin.
constexpr double INVASION_MAX_SEC = 200.0;

void write_profile() {
    using K = ProfileKeys;
    const Json profile = {
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::HEAVEN_GATE_OPENED, true},
        {K::RESCUED_NPCS, Json::array({Game::DAUGHTER_NPC})},
        {K::QUEST_STATES, Json{{Game::OTHER_WORLD_QUEST, QuestManager::STATE_COMPLETED},
                               {Game::HEAVEN_GATEWAY_QUEST, QuestManager::STATE_COMPLETED}}},
        {K::INVENTORY_SLOTS, Json::array({Json{{"item_path", PlayerManager::STARTER_LONG_SWORD}, {"quantity", 1}},
                                          Json{{"item_path", STELE}, {"quantity", 1}},
                                          Json{{"item_path", HEALING_POTION}, {"quantity", 12}},
                                          Json{{"item_path", TOWER}, {"quantity", 1}}})},
        {K::EQUIP_SLOTS, Json::array({Json{{"item_path", "res://resources/equip/helmet/金盔"}, {"quantity", 1}},
                                      Json{{"item_path", "res://resources/equip/armor/金甲"}, {"quantity", 1}},
                                      Json{{"item_path", "res://resources/equip/necklace/金项链"}, {"quantity", 1}},
                                      Json{{"item_path", "res://resources/equip/gloves/金手套"}, {"quantity", 1}},
                                      Json{{"item_path", "res://resources/equip/pants/金裤"}, {"quantity", 1}},
                                      Json{{"item_path", "res://resources/equip/shoes/金鞋"}, {"quantity", 1}}})},
    };
    ASSERT_TRUE(FileAccess::write_text(K::SAVE_PATH, JsonUtil::stringify(profile, true)));
}

// Waits up to `max_sec` for a toast showing `text` on screen.
bool toast_shows(GameDriver& d, const std::string& text, double max_sec = 6.0) {
    return d.run_until(
        [&] {
            if (auto* hub = d.find_node<GameNotificationHub>())
                for (PanelContainer* panel : hub->get_active_toasts())
                    if (GameNotificationHub::get_toast_text(panel) == text) return true;
            return false;
        },
        max_sec);
}

bool enter_menu(GameDriver& d) {
    if (!d.run_until([&] { return d.find_node<LoginScreen>() != nullptr; }, 5.0)) return false;
    d.frames(10);
    d.click(d.find_node<LoginScreen>()->play_button);
    if (!d.run_until([&] { return d.find_node<MainMenu>() != nullptr; }, 5.0)) return false;
    d.frames(30);
    close_intro_guide(d);
    return true;
}

bool go_home(GameDriver& d) {
    MainMenu* menu = d.find_node<MainMenu>();
    if (menu == nullptr) return false;
    d.click(menu->my_island_button);
    if (!d.run_until([&] { return d.player() != nullptr && d.find_node<MyIslandScene>() != nullptr; }, 30.0))
        return false;
    d.seconds(2.0);
    return true;
}

std::string interact_target(GameDriver& d) {
    auto* player = dynamic_cast<Player*>(d.player());
    Node* target = player != nullptr ? player->get_current_interact_target() : nullptr;
    return target != nullptr ? target->get_name() : "";
}

// Selects hot-bar cell `key`, aims at the first of `offsets` (from the player) where the placement takes
// the unit, and clicks; back to the sword in the first cell after. Answers whether one was placed.
bool place_from_hot_bar(GameDriver& d, Key key, const std::string& item, const std::vector<Vector2>& offsets) {
    Game* game = d.find_node<Game>();
    const int64_t before = count_in_backpack(item);
    d.tap_key(key);
    if (game == nullptr || !d.run_until([&] { return game->is_placement_mode_active(); }, 1.0)) return false;
    for (const Vector2& offset : offsets) {
        const Vector2 at = d.world_to_view(d.player_position() + offset);
        d.move_mouse(at);
        d.seconds(0.6);
        d.click(at);
        d.frames(10);
        if (count_in_backpack(item) < before) break;
    }
    d.tap_key(Key::KEY_1);
    d.frames(5);
    return count_in_backpack(item) < before;
}

// Walks to the stele, opens it with the interact key and picks the destination; answers once the
// destination's level has the player and no swap runs.
template <class LevelT>
LevelT* travel_by_stele(GameDriver& d, const std::string& destination) {
    auto* stele = d.find_node<PlacedTeleportStele>();
    if (stele == nullptr) {
        ADD_FAILURE() << "no stele on the home island";
        return nullptr;
    }
    if (!d.walk_to(stele->get_global_position() + Vector2(0, -20), 4.0, 10.0)) {
        ADD_FAILURE() << "the player could not reach the stele";
        return nullptr;
    }
    EXPECT_EQ(interact_target(d), stele->get_name());
    d.tap_key(Key::E);
    d.frames(5);
    auto* popup = d.find_node<ActionSelectPopup>();
    if (popup == nullptr) {
        ADD_FAILURE() << "the stele offered no destinations";
        return nullptr;
    }
    Button* option = nullptr;
    for (Button* b : popup->get_option_buttons())
        if (b->get_name() == "Option_" + destination && b->is_visible_in_tree() && !b->is_disabled()) option = b;
    if (option == nullptr) {
        ADD_FAILURE() << "the stele offers no open way to " << destination;
        return nullptr;
    }
    d.click(option);
    Game* game = d.find_node<Game>();
    if (!d.run_until(
            [&] { return d.find_node<LevelT>() != nullptr && d.player() != nullptr && !game->is_level_transitioning; },
            20.0)) {
        ADD_FAILURE() << "the stele did not take the player to " << destination;
        return nullptr;
    }
    d.seconds(1.0);
    return d.find_node<LevelT>();
}

// Walks in legs of a few seconds (long enough for the walk's own sidestep round an obstacle), drinking with the
// quick-use key when low, as a person crossing a world would.
bool walk_watchfully(GameDriver& d, Vector2 target, double radius, double max_sec) {
    for (double spent = 0.0; spent < max_sec; spent += 4.0) {
        PlayerBody* body = d.player();
        if (body == nullptr || body->get_current_health() <= 0) return false;
        if (body->get_current_health() * 2 < body->get_max_health()) d.tap_key(Key::R);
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
    const ObjectID chest_id = chest->get_instance_id();
    if (!walk_watchfully(d, chest->get_global_position() + Vector2(0, -20), 5.0, 20.0)) {
        ADD_FAILURE() << "the player could not get beside the chest";
        return 0;
    }
    EXPECT_EQ(interact_target(d), chest->get_name());
    const int64_t held_before = [&] {
        int64_t n = 0;
        if (auto bag = backpack())
            for (const auto& slot : bag->slot_datas)
                if (slot && slot->has_item()) n += slot->get_quantity();
        return n;
    }();
    d.tap_key(Key::E);
    d.frames(10);
    auto* ui = d.find_node<InventoryInterface>();
    if (ui == nullptr || !ui->is_visible()) {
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
    int64_t held_after = 0;
    if (auto bag = backpack())
        for (const auto& slot : bag->slot_datas)
            if (slot && slot->has_item()) held_after += slot->get_quantity();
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
    return held_after - held_before;
}

} // namespace

TEST(WorldsPlaythrough, FirstRunWalksTheDeepJungleAndTheOtherWorld) {
    write_profile();
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_menu(d));
    ASSERT_TRUE(go_home(d));
    ASSERT_TRUE(d.walk_to({60.0f, 90.0f}, 6.0, 10.0));
    ASSERT_TRUE(place_from_hot_bar(d, Key::KEY_2, STELE, {{0, 40}, {40, 40}, {-40, 40}}))
        << "the stele could not be placed";

    auto* jungle = travel_by_stele<MistJungleDeepLevel>(d, "deep_jungle");
    ASSERT_NE(jungle, nullptr);
    EXPECT_GT(walk_out_and_loot(d, jungle->get_streamer(), jungle->get_chest_spawner()), 0)
        << "the deep jungle's chest gave nothing";
    ASSERT_TRUE(leave_to_main_menu(d));

    ASSERT_TRUE(go_home(d));
    auto* other = travel_by_stele<OtherWorldLevel>(d, "other_world");
    ASSERT_NE(other, nullptr);
    // The other world's islands lie over a void that the scripted walk cannot see to keep clear of, so the
    // player only arrives: the streamer has laid the chunks round the landing.
    EXPECT_FALSE(other->get_streamer()->loaded_chunks().empty()) << "the other world streamed no chunk";
    EXPECT_GT(d.player()->get_current_health(), 0);
    ASSERT_TRUE(leave_to_main_menu(d));
}

TEST(WorldsPlaythrough, FirstRunHoldsTheSkyRealmThroughAnInvasion) {
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_menu(d));
    ASSERT_TRUE(go_home(d));
    auto* heaven = travel_by_stele<HeavenLevel>(d, "heaven");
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
    bool tower_fired = false;
    bool boss_came = false;
    const bool ended = d.run_until(
        [&] {
            if (auto* tower = object_from_id<LightDefenseTower>(tower_id))
                tower_fired = tower_fired || tower->get_beam()->is_visible();
            boss_came = boss_came || invasion->is_boss_spawned();
            PlayerBody* body = d.player();
            if (body == nullptr || body->get_current_health() <= 0 || !invasion->is_invasion_active()) return true;
            if (body->get_current_health() * 2 < body->get_max_health()) d.tap_key(Key::R);
            if ((d.player_position() - lookout).length() > 12.0f) d.walk_to(lookout, 6.0, 1.0);
            return false;
        },
        INVASION_MAX_SEC);
    ASSERT_TRUE(ended) << "the invasion had not ended after " << INVASION_MAX_SEC << " s (" << invasion->get_elapsed()
                       << " s in, the boss " << (boss_came ? "come" : "not come") << ")";
    ASSERT_NE(d.player(), nullptr);
    EXPECT_GT(d.player()->get_current_health(), 0) << "the player fell in the invasion";
    EXPECT_TRUE(tower_fired) << "the tower never fired at the skulls";
    EXPECT_TRUE(boss_came) << "the skull king never came";
    // The end as the player sees it: the countdown gone, the win's toast, the bonus and the quest's own
    // reward in the wallet, the mage's quest done.
    EXPECT_TRUE(invasion->is_invasion_completed()) << "the invasion ended without a win";
    EXPECT_FALSE(hud->is_visible()) << "the countdown stayed on screen";
    EXPECT_TRUE(toast_shows(d, LocaleManager::tr_fmt(HeavenInvasion::MSG_WIN, {"1", "40000"})))
        << "the win's toast did not show";
    EXPECT_GE(coins() - coins_before, HeavenInvasion::win_bonus(1)) << "the win paid no bonus";
    EXPECT_EQ(quests->get_quest_completion_count(MageNpc::QUEST_ID), 1);
    EXPECT_NE(quests->get_quest_state(MageNpc::QUEST_ID), QuestManager::QuestState::ACTIVE);
    EXPECT_NE(invasion->get_statue(), nullptr) << "the statue fell to the waves";
    d.seconds(2.0);
    ASSERT_TRUE(leave_to_main_menu(d));
}

TEST(WorldsPlaythrough, SecondRunFindsTheSteleTheTowerAndTheLoot) {
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_menu(d));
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
    ASSERT_TRUE(go_home(d));
    EXPECT_NE(d.find_node<PlacedTeleportStele>(), nullptr) << "the stele is gone from the home island";
    auto* heaven = travel_by_stele<HeavenLevel>(d, "heaven");
    ASSERT_NE(heaven, nullptr);
    EXPECT_EQ(d.find_nodes<LightDefenseTower>().size(), 1u) << "the tower did not come back in the sky realm";
}
