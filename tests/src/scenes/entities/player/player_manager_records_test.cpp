// Wallet, records and world state per region, festival counters and permanent upgrades: read with their
// floors and caps, written as patches.
#include <gtest/gtest.h>

#include "player_test_support.hpp"

using namespace player_test;
using K = ProfileKeys;
using Region = PlayerManager::Region;

namespace {

// Tests on this fixture often put a raw value into the store's mutable profile and then ask the
// manager for it. That shows the limits are applied on reading too, not just when the manager
// itself writes.
class Records : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        start(false);
    }
    // Fetched anew on each call, so an assertion sees the profile after the latest write. To
    // change stored values the tests go through get_profile_mutable instead.
    Json profile() { return store->get_profile(); }
};

// Holds the achievement notices it got.
class Achievements : public Node, public PlayerAchievementNotices {
    QM_CLASS(Achievements, Node)
public:
    int npc = 0, boss = 0;
    // The test adds this node under the root and never hands it to the manager, so the name has to
    // be in place from construction for a lookup.
    Achievements() { set_name(ProfileServiceNames::ACHIEVEMENT); }
    void notify_npc_rescued() override { ++npc; }
    void notify_island_boss_cleared() override { ++boss; }
};

} // namespace

TEST(RecordsNoSave, NewGameWalletAndNoAfterLoad) {
    ScopedUserDir dir;
    SceneTree tree;
    tree.get_root()->make_child<ProfileStorageManager>();
    auto* pm = tree.get_root()->make_child<PlayerManager>();
    int signals = 0;
    // Connected before the load, so a signal sent while the profile is being loaded would be
    // counted as well.
    pm->coins_changed.connect([&signals](int64_t) { ++signals; });
    pm->ensure_persisted_profile_loaded();
    EXPECT_EQ(pm->coins, 300);
    EXPECT_EQ(pm->get_selected_start_level(), PlayerManager::MIST_JUNGLE);
    EXPECT_EQ(signals, 0);
    pm->flush_profile_autosave_now();
    Json saved;
    ProfileSaveCodec::read_file_text(K::SAVE_PATH, &saved);
    EXPECT_EQ(saved[K::COINS], 300);
    // A plain TEST has no fixture to tear down, so the static item services are reset by hand
    // here.
    ItemServices::reset();
}

TEST_F(Records, WalletLoadsSpendsAndSignals) {
    std::vector<int64_t> seen;
    manager->coins_changed.connect([&seen](int64_t c) { seen.push_back(c); });
    // Two loads, first of -20 and then of 0, both end at 0 coins. Together they give one signal,
    // because the second load changes nothing.
    store->get_profile_mutable()[K::COINS] = -20;
    manager->_apply_cached_coins();
    EXPECT_EQ(manager->coins, 0);
    store->get_profile_mutable()[K::COINS] = 0;
    manager->_apply_cached_coins();
    EXPECT_EQ(seen, std::vector<int64_t>{0});
    // Spending zero or a negative amount succeeds without touching the wallet: -4 doesn't credit 4
    // coins, and no signal goes out.
    EXPECT_TRUE(manager->try_spend_coins(0));
    EXPECT_TRUE(manager->try_spend_coins(-4));
    manager->add_coins(0);
    EXPECT_EQ(seen.size(), 1u);
    manager->add_coins(50);
    // With 50 coins a price of 51 is refused whole, and 50 empties the wallet exactly. The refusal
    // leaves no trace in the signals, which read 0, 50, 0.
    EXPECT_FALSE(manager->try_spend_coins(51));
    EXPECT_TRUE(manager->try_spend_coins(50));
    EXPECT_EQ(manager->coins, 0);
    EXPECT_EQ(seen, (std::vector<int64_t>{0, 50, 0}));
}

TEST_F(Records, BestRecordsOnlyRise) {
    // Day 0 is no record at all: the key isn't even created. Later the lower day 5 leaves the 7
    // standing.
    manager->record_survival_day(0);
    EXPECT_FALSE(profile().contains(K::BEST_SURVIVAL_DAY));
    manager->record_survival_day(7);
    manager->record_survival_day(5);
    EXPECT_EQ(manager->get_highest_survival_day(), 7);
    manager->record_dungeon_depth(-3);
    EXPECT_EQ(manager->get_highest_dungeon_depth(), 1);

    // Grams are whole numbers: 1.2345 kg is 1234.5 g and becomes 1235. A tiny positive weight, 0.1
    // g, still counts as 1, while zero and negative weights give 0.
    struct Case {
        double kg;
        int64_t grams;
    } cases[] = {{1.2345, 1235}, {0.0001, 1}, {-2.0, 0}, {0.0, 0}};
    for (const Case& c : cases) EXPECT_EQ(PlayerManager::fish_weight_kg_to_grams(c.kg), c.grams) << c.kg;
    EXPECT_TRUE(manager->record_fish_catch_weight_kg(2.5));
    // An equal weight is not a new record; the result is true only for a heavier fish.
    EXPECT_FALSE(manager->record_fish_catch_weight_kg(2.5));
    EXPECT_DOUBLE_EQ(manager->get_best_fish_catch_weight_kg(), 2.5);

    // A heavier fish held in the backpack becomes the record in the same write that saves the backpack.
    auto backpack = inventory({slot(WOOD)});
    backpack->slot_datas[0]->fish_weight_kg = 3.25;
    backpack->slot_datas[0]->fish_length_cm = 40;
    manager->register_player_inventory(backpack);
    manager->register_equip_inventory(std::make_shared<InventoryDataEquip>());
    manager->flush_profile_autosave_now();
    // 3.25 kg is 3250 g and beats the 2500 g from above, though nobody reported this fish to the
    // manager.
    EXPECT_EQ(read_save()[K::BEST_FISH_WEIGHT_GRAMS], 3250);
}

TEST_F(Records, IslandMilestonesDaysAndNpcs) {
    auto* achievements = tree->get_root()->make_child<Achievements>();
    // A pending milestone outranks the saved list: 10 reads as not cleared even while the list
    // holds it.
    manager->set_pending_island_boss_milestone(10);
    store->get_profile_mutable()[K::ISLAND_BOSS_MILESTONES_CLEARED] = Json::array({10});
    EXPECT_FALSE(manager->is_island_boss_milestone_cleared(10));
    store->get_profile_mutable()[K::ISLAND_BOSS_MILESTONES_CLEARED] = Json::array();
    // Marking ends the pending state, setting it back to 0. The repeated call adds no second
    // notice.
    manager->mark_island_boss_milestone_cleared(10);
    manager->mark_island_boss_milestone_cleared(10);
    EXPECT_TRUE(manager->is_island_boss_milestone_cleared(10));
    EXPECT_EQ(manager->get_pending_island_boss_milestone(), 0);
    EXPECT_EQ(achievements->boss, 1);

    // The argument is the fallback for a missing day. A stored 0 is no valid day and also gives 4,
    // but once 9 is recorded the fallback is ignored.
    EXPECT_EQ(manager->get_current_island_day(4), 4);
    store->get_profile_mutable()[K::CURRENT_ISLAND_DAY] = 0;
    EXPECT_EQ(manager->get_current_island_day(4), 4);
    manager->record_current_island_state(9, false);
    EXPECT_EQ(manager->get_current_island_day(4), 9);
    EXPECT_FALSE(manager->get_current_island_is_night());
    manager->reset_island_world_state();
    EXPECT_EQ(manager->get_current_island_day(), 1);
    EXPECT_TRUE(manager->get_cleared_island_boss_milestones().empty());

    manager->mark_npc_rescued("butcher");
    // Ids are trimmed first, so a blank one is dropped and "  butcher " finds the saved entry. The
    // duplicate is neither stored nor announced.
    manager->mark_npc_rescued("   ");
    manager->mark_npc_rescued("butcher");
    EXPECT_TRUE(manager->is_npc_rescued("  butcher "));
    EXPECT_EQ(manager->get_rescued_npc_ids(), std::vector<std::string>{"butcher"});
    EXPECT_EQ(achievements->npc, 1);

    // Depth 0 is raised to 1 before it is stored.
    manager->mark_dungeon_boss_depth_cleared(0);
    EXPECT_TRUE(manager->is_dungeon_boss_depth_cleared(1));
}

TEST_F(Records, RegionRecordsAndLookups) {
    // A camp saved in an earlier run answers true, also after another camp was marked in this run first.
    store->get_profile_mutable()[K::DEEP_JUNGLE_CLEARED_CAMPS] = Json::array({"old_camp"});
    manager->mark_region_camp_cleared(Region::DEEP_JUNGLE, "new_camp");
    EXPECT_TRUE(manager->is_region_camp_cleared(Region::DEEP_JUNGLE, "old_camp"));
    EXPECT_TRUE(manager->is_region_camp_cleared(Region::DEEP_JUNGLE, " new_camp "));
    EXPECT_FALSE(manager->is_region_camp_cleared(Region::DEEP_JUNGLE, ""));

    // The empty slot is saved too, so the state comes back with both positions.
    manager->save_region_chest_state(Region::DEEP_JUNGLE, "chest", {slot(WOOD, 3), nullptr});
    EXPECT_EQ(manager->get_region_chest_state(Region::DEEP_JUNGLE, "chest").size(), 2u);
    manager->mark_region_chest_looted(Region::DEEP_JUNGLE, "chest");
    EXPECT_TRUE(manager->is_region_chest_looted(Region::DEEP_JUNGLE, "chest"));
    EXPECT_TRUE(manager->get_region_chest_state(Region::DEEP_JUNGLE, "chest").empty());

    // Clearing leaves a value of the wrong type as it is, whereas saving replaces it with a fresh
    // container holding the one chest.
    store->get_profile_mutable()[K::OTHER_WORLD_CHEST_STATES] = "broken";
    manager->clear_region_chest_state(Region::OTHER_WORLD, "x");
    EXPECT_EQ(profile()[K::OTHER_WORLD_CHEST_STATES], "broken");
    manager->save_region_chest_state(Region::OTHER_WORLD, "x", {slot(GEM)});
    EXPECT_EQ(profile()[K::OTHER_WORLD_CHEST_STATES].size(), 1u);

    manager->reset_region_world_state(Region::DEEP_JUNGLE);
    EXPECT_FALSE(manager->is_region_camp_cleared(Region::DEEP_JUNGLE, "old_camp"));
    manager->mark_region_camp_cleared(Region::HEAVEN, "h1");
    EXPECT_EQ(manager->get_region_cleared_camps(Region::HEAVEN), std::vector<std::string>{"h1"});
}

TEST_F(Records, HeavenAndMenuPreferences) {
    manager->set_heaven_wall_level(0);
    EXPECT_EQ(manager->get_heaven_wall_level(), 1);
    manager->set_heaven_wall_level(500);
    EXPECT_EQ(manager->get_heaven_wall_level(), 200);
    // The text "true" doesn't count as an opened gate.
    store->get_profile_mutable()[K::HEAVEN_GATE_OPENED] = "true";
    EXPECT_FALSE(manager->is_heaven_gate_opened());
    manager->mark_heaven_gate_opened();
    EXPECT_TRUE(manager->is_heaven_gate_opened());

    // Index 5 lies past the three entries: it is kept as the index, but the level falls back to
    // MIST_JUNGLE. Index -2 is raised to 0.
    struct Case {
        int64_t index;
        int64_t saved_index;
        int64_t level;
    } cases[] = {{5, 5, PlayerManager::MIST_JUNGLE}, {1, 1, PlayerManager::DUNGEON}, {-2, 0, PlayerManager::MIST_JUNGLE}};
    for (const Case& c : cases) {
        manager->persist_carousel_selection(c.index, {0, 1, 2});
        EXPECT_EQ(manager->get_selected_carousel_index(), c.saved_index) << c.index;
        EXPECT_EQ(profile()[K::SELECTED_START_LEVEL], c.level) << c.index;
    }
    store->get_profile_mutable()[K::SELECTED_START_LEVEL] = 7;
    manager->_apply_cached_menu_preferences();
    EXPECT_EQ(manager->get_selected_start_level(), PlayerManager::MY_ISLAND);
    manager->set_selected_start_level(-1);
    EXPECT_EQ(profile()[K::SELECTED_START_LEVEL], PlayerManager::MIST_JUNGLE);
    EXPECT_TRUE(manager->get_dungeon_minimap_panel_open());
}

TEST_F(Records, FestivalCountersAndPermanentUpgrades) {
    store->get_profile_mutable()[K::DUANWU_DALI_PILL_COUNT] = 9;
    EXPECT_TRUE(manager->increment_duanwu_dali_pill_exchange_count());
    EXPECT_FALSE(manager->increment_duanwu_dali_pill_exchange_count());
    EXPECT_FALSE(manager->can_duanwu_exchange_dali_pill());
    store->get_profile_mutable()[K::DUANWU_PET_FOOD_COUNT] = 300;
    EXPECT_EQ(manager->get_duanwu_pet_food_exchange_count(), 256);
    EXPECT_FALSE(manager->increment_duanwu_pet_food_exchange_count());

    store->get_profile_mutable()[K::PERMANENT_ATTACK_FLAT] = 9;
    // 9 + 3 stops at the cap of 10 and still reports success, since part of it fitted. At the cap
    // a further 1 is refused.
    EXPECT_TRUE(manager->add_permanent_attack_flat(3));
    EXPECT_EQ(profile()[K::PERMANENT_ATTACK_FLAT], 10);
    EXPECT_FALSE(manager->add_permanent_attack_flat(1));
    EXPECT_FALSE(manager->add_permanent_attack_flat(0));
    // Zero or negative amounts report success in these two methods but failure in the flat and
    // combined attack ones, so the result doesn't mean the same everywhere.
    EXPECT_TRUE(manager->add_permanent_attack_percent(0));
    EXPECT_TRUE(manager->add_ad_milestone_warehouse_bonus(-5));
    EXPECT_FALSE(manager->add_permanent_attack_bonus(0));
    store->get_profile_mutable()[K::PERMANENT_ATTACK_FLAT] = 15;
    store->get_profile_mutable()[K::PERMANENT_MAX_HEALTH_FLAT] = -4;
    EXPECT_EQ(manager->get_permanent_attack_flat(), 10);
    EXPECT_EQ(manager->get_permanent_max_health_flat(), 0);
    EXPECT_TRUE(manager->set_scarecrow_max_hp(-20));
    EXPECT_EQ(manager->get_scarecrow_max_hp(), 0);
    store->get_profile_mutable()[K::PERMANENT_MAX_HEALTH_PERCENT] = 50;
    store->get_profile_mutable()[K::PERMANENT_ATTACK_PERCENT] = 3;
    // The health getter includes the base, 1 + 50 / 100, while the attack getter returns just the
    // share, 3 / 100.
    EXPECT_DOUBLE_EQ(manager->get_permanent_max_health_multiplier(), 1.5);
    EXPECT_DOUBLE_EQ(manager->get_permanent_attack_percent_bonus(), 0.03);

    // Held back, read at once, and in the file after the next write of any kind.
    EXPECT_TRUE(manager->add_permanent_max_health_flat(7, false));
    // The stored value was -4, yet the sum is 7 and not 3: the addition starts from the floored 0.
    EXPECT_EQ(manager->get_permanent_max_health_flat(), 7);
    manager->flush_profile_autosave_now();
    EXPECT_EQ(read_save()[K::PERMANENT_MAX_HEALTH_FLAT], 7);
}
