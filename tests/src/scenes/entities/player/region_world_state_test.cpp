// RegionWorldState: camps, chests and chest contents per streamed region, with their lookups, and the
// heaven realm's gate and building levels.
#include <gtest/gtest.h>

#include "memory_profile_access.hpp"
#include "player_test_support.hpp"
#include "src/scenes/entities/player/region_world_state.hpp"

using namespace player_test;
using K = ProfileKeys;
using Region = PlayerManager::Region;

namespace {

class Regions : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        start(false);
    }
    Json profile() { return store->get_profile(); }
};

} // namespace

TEST_F(Regions, RegionRecordsAndLookups) {
    // A camp saved in an earlier run answers true, also after another camp was marked in this run first.
    store->get_profile_mutable()[K::DEEP_JUNGLE_CLEARED_CAMPS] = Json::array({"old_camp"});
    manager->mark_region_camp_cleared(Region::DEEP_JUNGLE, "new_camp");
    EXPECT_TRUE(manager->is_region_camp_cleared(Region::DEEP_JUNGLE, "old_camp"));
    EXPECT_TRUE(manager->is_region_camp_cleared(Region::DEEP_JUNGLE, " new_camp "));
    EXPECT_FALSE(manager->is_region_camp_cleared(Region::DEEP_JUNGLE, ""));

    manager->save_region_chest_state(Region::DEEP_JUNGLE, "chest", {slot(WOOD, 3), nullptr});
    EXPECT_EQ(manager->get_region_chest_state(Region::DEEP_JUNGLE, "chest").size(), 2u);
    manager->mark_region_chest_looted(Region::DEEP_JUNGLE, "chest");
    EXPECT_TRUE(manager->is_region_chest_looted(Region::DEEP_JUNGLE, "chest"));
    EXPECT_TRUE(manager->get_region_chest_state(Region::DEEP_JUNGLE, "chest").empty());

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

TEST_F(Regions, HeavenGateAndBuildingLevels) {
    manager->set_heaven_wall_level(0);
    EXPECT_EQ(manager->get_heaven_wall_level(), 1);
    manager->set_heaven_wall_level(500);
    EXPECT_EQ(manager->get_heaven_wall_level(), 200);
    store->get_profile_mutable()[K::HEAVEN_GATE_OPENED] = "true";
    EXPECT_FALSE(manager->is_heaven_gate_opened());
    manager->mark_heaven_gate_opened();
    EXPECT_TRUE(manager->is_heaven_gate_opened());
}

// The deep jungle's and the other world's tests read the profile once and then answer from their lookup,
// which the marks keep up to date; a replaced profile is seen again after invalidate_caches(). The
// heaven realm reads its list at every test.
TEST(RegionWorldStateAlone, LookupsAreBuiltOnceAndDroppedWithTheProfile) {
    MemoryProfileAccess access;
    RegionWorldState regions(access);
    access.profile[K::DEEP_JUNGLE_CLEARED_CAMPS] = Json::array({" camp_a ", 7, nullptr, ""});
    access.profile[K::HEAVEN_CLEARED_CAMPS] = Json::array({"h1"});
    EXPECT_TRUE(regions.is_camp_cleared(Region::DEEP_JUNGLE, "camp_a"));
    EXPECT_TRUE(regions.is_camp_cleared(Region::DEEP_JUNGLE, "7"));
    EXPECT_EQ(regions.cleared_camps(Region::DEEP_JUNGLE), (std::vector<std::string>{"camp_a", "7"}));

    // Another profile arrives under the lookup (an account switch): the lookup still answers until dropped.
    access.profile[K::DEEP_JUNGLE_CLEARED_CAMPS] = Json::array({"camp_b"});
    access.profile[K::HEAVEN_CLEARED_CAMPS] = Json::array({"h2"});
    EXPECT_TRUE(regions.is_camp_cleared(Region::DEEP_JUNGLE, "camp_a"));
    EXPECT_FALSE(regions.is_camp_cleared(Region::HEAVEN, "h1"));
    EXPECT_TRUE(regions.is_camp_cleared(Region::HEAVEN, "h2"));
    regions.invalidate_caches();
    EXPECT_FALSE(regions.is_camp_cleared(Region::DEEP_JUNGLE, "camp_a"));
    EXPECT_TRUE(regions.is_camp_cleared(Region::DEEP_JUNGLE, "camp_b"));

    // A looted chest loses its saved contents; each region keeps its own keys.
    regions.save_chest_state(Region::OTHER_WORLD, " box ", {nullptr, nullptr});
    EXPECT_EQ(regions.chest_state(Region::OTHER_WORLD, "box"), Json::array({nullptr, nullptr}));
    EXPECT_EQ(regions.chest_state(Region::DEEP_JUNGLE, "box"), Json::array());
    regions.mark_chest_looted(Region::OTHER_WORLD, "box");
    EXPECT_TRUE(regions.is_chest_looted(Region::OTHER_WORLD, "box"));
    EXPECT_FALSE(regions.is_chest_looted(Region::HEAVEN, "box"));
    EXPECT_EQ(access.profile[K::OTHER_WORLD_CHEST_STATES], Json::object());
    const size_t before = access.patches.size();
    regions.mark_chest_looted(Region::OTHER_WORLD, "box"); // already looted: nothing is stored
    regions.mark_camp_cleared(Region::HEAVEN, "   ");
    EXPECT_EQ(access.patches.size(), before);

    regions.reset(Region::OTHER_WORLD);
    EXPECT_FALSE(regions.is_chest_looted(Region::OTHER_WORLD, "box"));
    EXPECT_TRUE(regions.is_camp_cleared(Region::DEEP_JUNGLE, "camp_b")); // other regions keep theirs
    EXPECT_EQ(access.forced, 0);
}
