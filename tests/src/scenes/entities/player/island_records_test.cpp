// IslandRecords: the best day, floor and fish, the island's boss milestones and day, the dungeon's boss
// floors and the rescued NPCs, read with their floors and written as patches.
#include <gtest/gtest.h>

#include "memory_profile_access.hpp"
#include "player_test_support.hpp"
#include "src/scenes/entities/player/island_records.hpp"

using namespace player_test;
using K = ProfileKeys;

namespace {

// Checks the record, milestone and rescue rules twice: through the manager over the real profile
// store, and on IslandRecords alone over a profile in memory. The fixture tests plant raw values
// with get_profile_mutable() to see how reads treat them, then use the manager's calls and compare
// the getters, the profile or the save file. The last test leaves the fixture out because it has
// to switch the assembling flag itself and count patches and autosaves separately.
class Records : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        start(false);
    }
    Json profile() { return store->get_profile(); }
};

// Holds the achievement notices it got.
class Achievements : public Node, public PlayerAchievementNotices {
    QM_CLASS(Achievements, Node)
public:
    int npc = 0, boss = 0;
    // The name is set in the constructor, so the node already carries it when make_child hangs it
    // under the root. The manager is handed no pointer to it.
    Achievements() { set_name(ProfileServiceNames::ACHIEVEMENT); }
    void notify_npc_rescued() override { ++npc; }
    void notify_island_boss_cleared() override { ++boss; }
};

} // namespace

TEST_F(Records, BestRecordsOnlyRise) {
    // Day 0 is not a record: the key stays absent instead of being stored as 0.
    manager->record_survival_day(0);
    EXPECT_FALSE(profile().contains(K::BEST_SURVIVAL_DAY));
    manager->record_survival_day(7);
    manager->record_survival_day(5);
    EXPECT_EQ(manager->get_highest_survival_day(), 7);
    // A depth of -3 leaves the best floor reading 1, the lowest value a read gives here.
    manager->record_dungeon_depth(-3);
    EXPECT_EQ(manager->get_highest_dungeon_depth(), 1);

    // 1.2345 kg is 1234.5 g and rounds up to 1235. 0.0001 kg is 0.1 g, which plain rounding would
    // turn into 0, yet it counts as 1 g so that a real catch is not lost. Zero and negative
    // weights give 0.
    struct Case {
        double kg;
        int64_t grams;
    } cases[] = {{1.2345, 1235}, {0.0001, 1}, {-2.0, 0}, {0.0, 0}};
    for (const Case& c : cases) EXPECT_EQ(PlayerManager::fish_weight_kg_to_grams(c.kg), c.grams) << c.kg;
    EXPECT_TRUE(manager->record_fish_catch_weight_kg(2.5));
    // An equal weight is no new record; the comparison is strict.
    EXPECT_FALSE(manager->record_fish_catch_weight_kg(2.5));
    EXPECT_DOUBLE_EQ(manager->get_best_fish_catch_weight_kg(), 2.5);

    // A heavier fish held in the backpack becomes the record in the same write that saves the backpack.
    auto backpack = inventory({slot(WOOD)});
    backpack->slot_datas[0]->fish_weight_kg = 3.25;
    backpack->slot_datas[0]->fish_length_cm = 40;
    manager->register_player_inventory(backpack);
    // The equip inventory is needed too: build_inventory_save_payload returns an empty payload
    // without one, and the backpack would then not be saved.
    manager->register_equip_inventory(std::make_shared<InventoryDataEquip>());
    manager->flush_profile_autosave_now();
    EXPECT_EQ(read_save()[K::BEST_FISH_WEIGHT_GRAMS], 3250);
}

TEST_F(Records, IslandMilestonesDaysAndNpcs) {
    auto* achievements = tree->get_root()->make_child<Achievements>();
    // A pending milestone counts as not cleared even while the stored list contains it, so the
    // list alone does not answer the question.
    manager->set_pending_island_boss_milestone(10);
    store->get_profile_mutable()[K::ISLAND_BOSS_MILESTONES_CLEARED] = Json::array({10});
    EXPECT_FALSE(manager->is_island_boss_milestone_cleared(10));
    // With the list emptied, the first mark adds 10 and the second is a duplicate. Two calls
    // therefore give one notice, and the pending milestone drops back to 0.
    store->get_profile_mutable()[K::ISLAND_BOSS_MILESTONES_CLEARED] = Json::array();
    manager->mark_island_boss_milestone_cleared(10);
    manager->mark_island_boss_milestone_cleared(10);
    EXPECT_TRUE(manager->is_island_boss_milestone_cleared(10));
    EXPECT_EQ(manager->get_pending_island_boss_milestone(), 0);
    EXPECT_EQ(achievements->boss, 1);

    // The argument is the fallback day. It is used when no day is stored, and again below when the
    // stored day is 0; once 9 is recorded the fallback no longer matters.
    EXPECT_EQ(manager->get_current_island_day(4), 4);
    store->get_profile_mutable()[K::CURRENT_ISLAND_DAY] = 0;
    EXPECT_EQ(manager->get_current_island_day(4), 4);
    manager->record_current_island_state(9, false);
    EXPECT_EQ(manager->get_current_island_day(4), 9);
    EXPECT_FALSE(manager->get_current_island_is_night());
    // The reset takes back both the day, from 9 to 1, and the milestone 10 marked above.
    manager->reset_island_world_state();
    EXPECT_EQ(manager->get_current_island_day(), 1);
    EXPECT_TRUE(manager->get_cleared_island_boss_milestones().empty());

    // Ids are trimmed before they are stored or compared: the blank one is dropped, the repeated
    // one adds nothing, and the padded query below still matches. Three calls leave one id and one
    // notice.
    manager->mark_npc_rescued("butcher");
    manager->mark_npc_rescued("   ");
    manager->mark_npc_rescued("butcher");
    EXPECT_TRUE(manager->is_npc_rescued("  butcher "));
    EXPECT_EQ(manager->get_rescued_npc_ids(), std::vector<std::string>{"butcher"});
    EXPECT_EQ(achievements->npc, 1);

    // Floor 0 is treated as floor 1, so marking 0 makes 1 read as cleared.
    manager->mark_dungeon_boss_depth_cleared(0);
    EXPECT_TRUE(manager->is_dungeon_boss_depth_cleared(1));
}

// A fish weighed while the store assembles a write goes into that write (the live profile), never into a
// second one scheduled from inside it.
TEST(IslandRecordsAlone, FishRecordsDuringAWriteGoIntoThatWrite) {
    MemoryProfileAccess access;
    IslandRecords records(access);
    access.assembling = true;
    EXPECT_TRUE(records.record_fish_catch_weight_kg(1.5));
    EXPECT_EQ(access.profile[K::BEST_FISH_WEIGHT_GRAMS], 1500);
    EXPECT_TRUE(access.patches.empty());

    auto backpack = std::make_shared<InventoryData>();
    // Slot 0 stays null and the list below also holds a null inventory, so the scan has to step
    // over both to reach the fish in slot 1.
    backpack->slot_datas.resize(2);
    auto fish = std::make_shared<SlotData>(std::make_shared<ItemData>(), 1);
    fish->fish_weight_kg = 2.0;
    fish->fish_length_cm = 30;
    backpack->slot_datas[1] = fish;
    records.refresh_best_fish_catch_from_inventories({backpack, nullptr});
    EXPECT_EQ(records.get_best_fish_catch_weight_grams(), 2000);
    EXPECT_EQ(access.autosaves, 0);

    access.assembling = false;
    // The backpack holds this same SlotData, so the new weight is visible to the next scan without
    // placing the fish again. Outside a write, 2.5 kg over 2.0 kg schedules one autosave.
    fish->fish_weight_kg = 2.5;
    records.refresh_best_fish_catch_from_inventories({backpack});
    EXPECT_EQ(access.autosaves, 1);
    records.refresh_best_fish_catch_from_inventories({backpack}); // no new record: nothing scheduled
    EXPECT_EQ(access.autosaves, 1);
    EXPECT_TRUE(records.record_fish_catch_weight_kg(3.0));
    // A catch recorded directly goes out as a patch, not as an autosave, and the patch carries the
    // record's key alone.
    EXPECT_EQ(access.patches.back(), (Json{{K::BEST_FISH_WEIGHT_GRAMS, 3000}}));
}
