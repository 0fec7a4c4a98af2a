/*
 * Feeds malformed profiles to the sanitizer, which edits the JSON in place, then compares the
 * edited document with expected values. A number out of range is clamped, a top-level field of the
 * wrong type is removed, and a slot entry that names no acceptable item becomes null so its
 * neighbours keep their indexes. A profile whose overall shape is unusable is refused whole and
 * left as it was. The result carries the verdict, a reason for a refusal and the number of values
 * changed.
 */
#include <gtest/gtest.h>

#include "player_test_support.hpp"
#include "src/scenes/entities/player/cloud_profile_sanitizer.hpp"

using namespace player_test;
using K = ProfileKeys;
using S = CloudProfileSanitizer;

TEST(CloudProfileSanitizer, OutOfRangeAndMistypedValuesAreBroughtIntoRange) {
    Json profile = {
        {K::COINS, -50},
        {K::BACKPACK_SIZE, 1000000000},
        {K::WAREHOUSE_SIZE, "lots"},
        {K::PERMANENT_ATTACK_FLAT, 99},
        {K::PERMANENT_ATTACK_PERCENT, 1e300},
        {K::PERMANENT_MAX_HEALTH_FLAT, -3},
        {K::HEAVEN_TOWER_LEVEL, 5000},
        {K::SELECTED_START_LEVEL, 9},
        {K::DUANWU_DALI_PILL_COUNT, 400},
        {K::HEAVEN_GATE_OPENED, "true"},
        {K::SAVE_UNIONID, Json::array({1, 2})},
        {K::RESCUED_NPCS, Json::array({"butcher", 7, Json::object(), std::string(400, 'x')})},
        {K::DUNGEON_BOSS_DEPTHS_CLEARED, Json::array({3, "x", -5})},
        {K::DEEP_JUNGLE_CHEST_STATES, Json{{"c1", Json::array({entry(WOOD), entry("user://evil")})}, {"c2", 5}}},
        {K::OTHER_WORLD_CHEST_STATES, Json::array({"c1"})},
        {K::FARM_DATA, "farm"},
        {"pet_collection", Json{{"kept", true}}}};
    const S::Result result = S::sanitize(profile);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(profile[K::COINS], 0);
    EXPECT_EQ(profile[K::BACKPACK_SIZE], S::MAX_SLOTS);
    // Text where a number belongs removes the key, whereas -50 coins is still a number and is
    // raised to 0.
    EXPECT_FALSE(profile.contains(K::WAREHOUSE_SIZE));
    EXPECT_EQ(profile[K::PERMANENT_ATTACK_FLAT], 10);
    EXPECT_EQ(profile[K::PERMANENT_ATTACK_PERCENT], S::MAX_PERCENT);
    EXPECT_EQ(profile[K::PERMANENT_MAX_HEALTH_FLAT], 0);
    EXPECT_EQ(profile[K::HEAVEN_TOWER_LEVEL], 200);
    EXPECT_EQ(profile[K::SELECTED_START_LEVEL], 2);
    EXPECT_EQ(profile[K::DUANWU_DALI_PILL_COUNT], 10);
    EXPECT_FALSE(profile.contains(K::HEAVEN_GATE_OPENED));
    EXPECT_FALSE(profile.contains(K::SAVE_UNIONID));
    EXPECT_EQ(profile[K::RESCUED_NPCS], Json::array({"butcher"}));
    // Text is dropped while a number is kept and clamped: -5 rises to 1, so 3, "x", -5 ends as 3,
    // 1.
    EXPECT_EQ(profile[K::DUNGEON_BOSS_DEPTHS_CLEARED], Json::array({3, 1}));
    // The rejected entry leaves a null behind, so the chest still has two slots.
    EXPECT_EQ(profile[K::DEEP_JUNGLE_CHEST_STATES]["c1"], Json::array({entry(WOOD), nullptr}));
    EXPECT_EQ(profile[K::DEEP_JUNGLE_CHEST_STATES]["c2"], Json::array());
    EXPECT_FALSE(profile.contains(K::OTHER_WORLD_CHEST_STATES)); // a chest-state map that is no object
    EXPECT_FALSE(profile.contains(K::FARM_DATA));                // a farm record that is no object
    EXPECT_EQ(profile["pet_collection"], (Json{{"kept", true}}));
    EXPECT_GT(result.changed_values, 10);
}

TEST(CloudProfileSanitizer, SlotsNameItemsOnlyByPackagedTemplatePaths) {
    Json slots = Json::array(
        {entry(WOOD, 5), entry("res://resources/items/../../secret"), entry("user://player_inventory_save"),
         entry("/etc/passwd"), entry("res://scenes/entities/player/player"),
         Json{{"kind", "forged_tool"}, {"base_tool_path", "res://resources/tools/../x"}}, Json{{"item_path", 12}},
         "text entry", nullptr, Json{{"item_path", std::string(WOOD)}, {"quantity", 1e12}}});
    // Counts the entries that were emptied, indexes 1 to 7. Index 8 was null already, and the
    // quantity clamped at index 9 is not counted.
    EXPECT_EQ(S::sanitize_slot_list(slots), 7);
    EXPECT_EQ(slots[0], entry(WOOD, 5));
    for (int i = 1; i <= 8; ++i) EXPECT_TRUE(slots[size_t(i)].is_null()) << i;
    EXPECT_EQ(slots[9]["quantity"], S::MAX_STACK_QUANTITY);
}

TEST(CloudProfileSanitizer, ShapesNoGameProducesAreRefusedWhole) {
    Json huge = {{K::COINS, 5}, {K::WAREHOUSE_SLOTS, Json::array()}};
    // The inclusive bound pushes MAX_SLOTS + 1 entries, one too many even though each is null.
    for (int i = 0; i <= S::MAX_SLOTS; ++i) huge[K::WAREHOUSE_SLOTS].push_back(nullptr);
    const Json before = huge;
    const S::Result refused = S::sanitize(huge);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.reason.find("warehouse_slots"), std::string::npos);
    EXPECT_EQ(huge, before);

    Json not_object = Json::array({1, 2});
    EXPECT_FALSE(S::sanitize(not_object).ok);

    Json fine = {{K::INVENTORY_SLOTS, Json{{"0", entry(WOOD)}, {"1", nullptr}}}};
    const S::Result ok = S::sanitize(fine);
    ASSERT_TRUE(ok.ok);
    // An object keyed by index is accepted and rewritten as a plain list.
    EXPECT_EQ(fine[K::INVENTORY_SLOTS], Json::array({entry(WOOD), nullptr}));
}
