// The two recall scrolls used off the hot bar on the island, each through its "确定使用" question. The
// recall scroll on the fifth night, with its boss come: the boss goes, the island reads day 1, the saved
// boss milestones and the deep jungle's cleared camps and looted chests are forgotten, and its toast says
// so. The heaven recall scroll: the heaven guard quest's completion count, on which the sky realm's
// invasion grows harder, is back at 0, with its toast. Both outlast the run: the profile on disk holds
// them after the player has left to the main menu.
//
// A prepared profile: the returning player's gold armour on day 5, a later boss milestone marked cleared,
// a camp and a chest of the deep jungle done, the heaven guard quest completed three times, one of each
// scroll in the backpack.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/json.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/resources/items/rare/heaven_recall_stone_service.hpp"
#include "src/resources/items/rare/recall_stone_service.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/world_region.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/region_world_state.hpp"
#include "src/scenes/levels/procedural_island/day_night_cycle.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"

using namespace island_script;
using namespace menu_script;
using K = ProfileKeys;

namespace {

constexpr int64_t RECALL_SLOT = 3;        // the hot bar's key 4
constexpr int64_t HEAVEN_RECALL_SLOT = 4; // the hot bar's key 5
constexpr const char* HEAVEN_QUEST = "mage_guard_heaven";

void write_profile() {
    Json profile = returning_player_profile(5, false, "金", 16);
    Json& slots = profile[K::INVENTORY_SLOTS];
    ASSERT_EQ(int64_t(slots.size()), RECALL_SLOT);
    slots.push_back(stack(SpecialItemPaths::RECALL_STONE));
    slots.push_back(stack(SpecialItemPaths::HEAVEN_RECALL_STONE));
    profile[K::ISLAND_BOSS_MILESTONES_CLEARED] = Json::array({10});
    profile[K::DEEP_JUNGLE_CLEARED_CAMPS] = Json::array({"camp_3_-2"});
    profile[K::DEEP_JUNGLE_LOOTED_CHESTS] = Json::array({"chest_-1_4"});
    profile[K::QUEST_STATES] = quests_completed({HEAVEN_QUEST});
    profile[K::QUEST_COMPLETIONS] = Json{{HEAVEN_QUEST, 3}};
    save_profile(profile);
}

size_t list_size(const Json& profile, const char* key) {
    auto it = profile.find(key);
    return it != profile.end() && it->is_array() ? it->size() : 0;
}

} // namespace

TEST(RecallScrollsPlaythrough, TheIslandAndTheDeepJungleRewindAndTheInvasionsDifficultyResets) {
    ASSERT_NO_FATAL_FAILURE(write_profile());
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_island(d));
    ProceduralIslandLevel* level = island(d);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->get_cycle()->current_day, 5);
    auto* manager = autoload<PlayerManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->region_world_state().cleared_camps(WorldRegion::DEEP_JUNGLE).size(), 1u);

    // The fifth night's boss comes; the recall scroll sends it away and the island back to day 1.
    ASSERT_TRUE(skip_to_night(d));
    ASSERT_TRUE(d.run_until([&] { return !d.tree().get_nodes_in_group(GameGroups::ISLAND_BOSS).empty(); }, 20.0))
        << "the fifth night raised no boss";
    ASSERT_TRUE(use_from_hot_bar(d, RECALL_SLOT));
    EXPECT_TRUE(toast_shows(d, RecallStoneService::MSG_DONE, 2.0)) << "the recall scroll said nothing";
    d.save_shot("recall_scroll");
    EXPECT_EQ(count_in_backpack(SpecialItemPaths::RECALL_STONE), 0);
    d.seconds(1.0);
    EXPECT_TRUE(d.tree().get_nodes_in_group(GameGroups::ISLAND_BOSS).empty()) << "the boss stayed after the recall";
    EXPECT_EQ(level->get_cycle()->current_day, 1);
    EXPECT_EQ(level->get_day_label()->get_text(), "第1天");
    const Json& profile = manager->persisted_profile();
    EXPECT_EQ(list_size(profile, K::ISLAND_BOSS_MILESTONES_CLEARED), 0u);
    EXPECT_EQ(profile.value(K::PENDING_ISLAND_BOSS_MILESTONE, Json(-1)), Json(0));
    EXPECT_TRUE(manager->region_world_state().cleared_camps(WorldRegion::DEEP_JUNGLE).empty());
    EXPECT_TRUE(manager->region_world_state().looted_chests(WorldRegion::DEEP_JUNGLE).empty());

    // The heaven recall scroll: the guard quest counts from 0 again.
    auto* quests = autoload<QuestManager>();
    ASSERT_NE(quests, nullptr);
    ASSERT_EQ(quests->get_quest_completion_count(HEAVEN_QUEST), 3);
    ASSERT_TRUE(use_from_hot_bar(d, HEAVEN_RECALL_SLOT));
    EXPECT_TRUE(toast_shows(d, HeavenRecallStoneService::MSG_DONE, 2.0)) << "the heaven recall scroll said nothing";
    d.save_shot("heaven_recall_scroll");
    EXPECT_EQ(count_in_backpack(SpecialItemPaths::HEAVEN_RECALL_STONE), 0);
    EXPECT_EQ(quests->get_quest_completion_count(HEAVEN_QUEST), 0);

    // What the scrolls changed is in the profile on disk once the player has left.
    ASSERT_TRUE(leave_to_main_menu(d));
    Json saved;
    ASSERT_NE(ProfileSaveCodec::read_file_text(ProfileKeys::SAVE_PATH, &saved), "") << "no profile on disk";
    EXPECT_EQ(list_size(saved, K::ISLAND_BOSS_MILESTONES_CLEARED), 0u);
    EXPECT_EQ(list_size(saved, K::DEEP_JUNGLE_CLEARED_CAMPS), 0u);
    EXPECT_EQ(list_size(saved, K::DEEP_JUNGLE_LOOTED_CHESTS), 0u);
    EXPECT_EQ(saved.value(K::CURRENT_ISLAND_DAY, Json(-1)), Json(1));
    ASSERT_TRUE(saved.contains(K::QUEST_COMPLETIONS));
    EXPECT_EQ(saved[K::QUEST_COMPLETIONS].value(HEAVEN_QUEST, Json(-1)), Json(0));
}
