// The island lord from the deep jungle, by input events: on the home island the rescued daughter gives
// her quest to find her father (the interact key and the bubble's accept button); on the outer island the
// player walks out along the passage her rescue opened to the deep jungle's entrance, answers its question
// with "进入", and in the deep jungle walks to where the lord waits and talks to him, which rescues him. Back
// home by the pause menu and the main menu, the lord's copy stands on the home island. A second process
// on the same folder finds him rescued and the quest done.
//
// The profile the daughter's rescue on the dungeon's sixtieth floor leaves: the daughter rescued, floor
// 60's boss beaten, and what a player takes from the floors down there (the hell cat's set, the dark
// warrior's blade and the elder's best healing potions), written before the game starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/npc/island_lord.hpp"
#include "src/scenes/entities/npc/island_lord_daughter.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/mist_jungle_deep/mist_jungle_deep_level.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/levels/procedural_island/deep_jungle_entrance_util.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

using namespace island_script;
using namespace menu_script;

namespace {

constexpr const char* QUEST = "rescue_island_lord";
constexpr const char* LORD = "island_lord";
constexpr const char* POTION = "res://resources/items/consumables/极品生命药水";
constexpr const char* BLADE = "res://resources/tools/unique/暗黑武士刀";
constexpr const char* HELL_CAT_SET = "res://resources/equip/unique/地狱猫的";
constexpr float TILE_PX = 16.0f;

void write_profile() {
    using K = ProfileKeys;
    Json cleared = Json::array();
    for (int64_t depth = 1; depth <= 60; ++depth) cleared.push_back(depth);
    Json equip = Json::array();
    for (const char* piece : {"头盔", "护甲", "项链", "护手", "腿甲", "战靴"})
        equip.push_back(Json{{"item_path", HELL_CAT_SET + std::string(piece)}, {"quantity", 1}});
    const Json profile = {
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::BEST_DUNGEON_DEPTH, 60},
        {K::DUNGEON_BOSS_DEPTHS_CLEARED, cleared},
        {K::RESCUED_NPCS, Json::array({Game::DAUGHTER_NPC})},
        {K::INVENTORY_SLOTS, Json::array({Json{{"item_path", BLADE}, {"quantity", 1}},
                                          Json{{"item_path", PlayerManager::STARTER_LONG_SWORD}, {"quantity", 1}},
                                          Json{{"item_path", POTION}, {"quantity", 30}}})},
        {K::EQUIP_SLOTS, equip},
    };
    ASSERT_TRUE(FileAccess::write_text(K::SAVE_PATH, JsonUtil::stringify(profile, true)));
}

// The lord's copy standing on the home island, where a person sees it.
bool lord_home(GameDriver& d) {
    for (IslandLordNpc* lord : d.find_nodes<IslandLordNpc>())
        if (lord->is_visible_in_tree() && !lord->is_queued_for_deletion()) return true;
    return false;
}

bool go_home(GameDriver& d) {
    d.click(d.find_node<MainMenu>()->my_island_button);
    if (!d.run_until([&] { return d.player() != nullptr && d.find_node<MyIslandScene>() != nullptr; }, 30.0)) {
        ADD_FAILURE() << "the home island did not come";
        return false;
    }
    d.seconds(2.0);
    return true;
}

// Walks out from the island's centre along the passage to the deep jungle's entrance (the way the daughter's
// rescue cut through the forest), fighting off what comes, and walks into it; answers the entrance.
DeepJungleEntrance* walk_out_to_the_entrance(GameDriver& d) {
    ProceduralIslandLevel* level = island(d);
    if (level == nullptr || level->get_streamer() == nullptr) {
        ADD_FAILURE() << "no outer island";
        return nullptr;
    }
    InfiniteGrasslandStreamer* streamer = level->get_streamer();
    const double angle = DeepJungleEntranceUtil::get_entrance_angle_rad(streamer->get_world_seed());
    const Vector2 dir(float(std::cos(angle)), float(std::sin(angle)));
    const Vector2 centre =
        Vector2(float(streamer->world_center_tiles.x), float(streamer->world_center_tiles.y)) * TILE_PX;
    DeepJungleEntrance* entrance = nullptr;
    for (float r = 80.0f; r < float(streamer->impassable_radius_tiles + 8.0) * TILE_PX && entrance == nullptr;
         r += 80.0f) {
        drink_when_low(d);
        walk_on_island(d, centre + dir * r, 10.0, 8.0);
        for (DeepJungleEntrance* e : d.find_nodes<DeepJungleEntrance>())
            if (e->is_visible_in_tree()) entrance = e;
    }
    if (entrance == nullptr) {
        ADD_FAILURE() << "no entrance to the deep jungle along the passage (the player at " << d.player_position().x
                      << "," << d.player_position().y << ")";
        return nullptr;
    }
    // Down the passage's middle to the entrance at its end.
    const Vector2 at = entrance->get_global_position();
    for (int legs = 0; legs < 30 && !d.tree().is_paused() && (at - d.player_position()).length() > 6.0f; ++legs) {
        drink_when_low(d);
        const Vector2 to = at - d.player_position();
        const float step = std::min(80.0f, to.length());
        d.walk_around_to(d.player_position() + to / to.length() * step, 4.0, 6.0);
    }
    if (!d.tree().is_paused())
        ADD_FAILURE() << "the walk ended " << (at - d.player_position()).length() << " px from the entrance at " << at.x
                      << "," << at.y << " with no question";
    return entrance;
}

} // namespace

TEST(LordRescuePlaythrough, FirstRunFindsTheLordInTheDeepJungle) {
    write_profile();
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_main_menu(d));
    auto* pm = autoload<PlayerManager>();
    auto* quests = autoload<QuestManager>();
    ASSERT_FALSE(pm->is_npc_rescued(LORD));

    // The daughter at home gives her quest.
    ASSERT_TRUE(go_home(d));
    auto* daughter = d.find_node<IslandLordDaughterNpc>();
    ASSERT_NE(daughter, nullptr) << "the rescued daughter does not stand on the home island";
    ASSERT_FALSE(lord_home(d)) << "the lord is home before his rescue";
    ASSERT_TRUE(d.walk_to(daughter->get_global_position() + Vector2(0, 14), 6.0, 15.0));
    d.tap_key(Key::E);
    d.frames(5);
    ChatBubble* bubble = daughter->get_chat_bubble();
    ASSERT_TRUE(bubble != nullptr && bubble->accept_quest_button->is_visible_in_tree())
        << "the daughter offers no quest";
    d.click(bubble->accept_quest_button);
    d.frames(5);
    ASSERT_EQ(quests->get_quest_state(QUEST), QuestManager::QuestState::ACTIVE);
    ASSERT_TRUE(leave_to_main_menu(d));

    // Out along the passage to the deep jungle.
    ASSERT_TRUE(start_island_from_menu(d));
    ASSERT_NE(walk_out_to_the_entrance(d), nullptr);
    Button* enter = wait_for_button(d, "进入", 3.0);
    ASSERT_NE(enter, nullptr) << "the entrance asked no question; the player at " << d.player_position().x << ","
                              << d.player_position().y << ", paused " << d.tree().is_paused() << ", in the island "
                              << (island(d) != nullptr) << ", entrances " << d.find_nodes<DeepJungleEntrance>().size();
    d.click(enter);
    MistJungleDeepLevel* jungle = nullptr;
    ASSERT_TRUE(d.run_until(
        [&] {
            jungle = d.find_node<MistJungleDeepLevel>();
            return jungle != nullptr && d.player() != nullptr && !d.tree().is_paused();
        },
        30.0))
        << "进入 did not lead into the deep jungle";
    d.seconds(2.0);

    // The lord waits somewhere near; the player walks over and talks to him.
    Node2D* lord = nullptr;
    ASSERT_TRUE(d.run_until(
        [&] {
            lord = dynamic_cast<Node2D*>(jungle->get_placed_rescue_npc(LORD));
            return lord != nullptr;
        },
        20.0))
        << "the lord waits nowhere in the deep jungle";
    for (int legs = 0; legs < 20 && (lord->get_global_position() - d.player_position()).length() > 18.0f; ++legs) {
        drink_when_low(d);
        d.walk_around_to(lord->get_global_position(), 16.0, 6.0, 160.0f);
        if (d.player() == nullptr || d.player()->get_current_health() <= 0) break;
    }
    ASSERT_LE((lord->get_global_position() - d.player_position()).length(), 20.0f)
        << "the player did not reach the lord";
    d.tap_key(Key::E);
    ASSERT_TRUE(d.run_until([&] { return pm->is_npc_rescued(LORD); }, 3.0))
        << "talking to the lord did not rescue him (in reach: \"" << interact_target(d) << "\")";
    d.seconds(1.0);
    ASSERT_TRUE(leave_to_main_menu(d));

    // Home: the lord's copy stands there.
    ASSERT_TRUE(go_home(d));
    EXPECT_TRUE(lord_home(d)) << "the rescued lord does not stand on the home island";
    ASSERT_TRUE(leave_to_main_menu(d));
}

TEST(LordRescuePlaythrough, SecondRunFindsTheLordRescued) {
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_main_menu(d));
    EXPECT_TRUE(autoload<PlayerManager>()->is_npc_rescued(LORD)) << "the rescue was not saved";
    ASSERT_TRUE(go_home(d));
    EXPECT_TRUE(lord_home(d));
}
