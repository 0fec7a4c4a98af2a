/*
 * Pins the text of the profile key constants, so that an accidental rename of a stored key fails a
 * test. A macro builds a table that pairs each listed constant's identifier with its value; the
 * first test compares the two after lowering the identifier. The second test spells out the keys
 * that break that pattern. It then puts the table, those exceptions and the legacy keys into one
 * set to find duplicates. A constant left out of these lists is not checked at all.
 */
#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/resources/save/profile_keys.hpp"

namespace {

// One table row: `constant` is the C++ identifier as text, `key` the string it holds. Storing both
// as std::string makes the comparisons go by content, not by pointer.
struct KeyName {
    std::string constant;
    std::string key;
};

// The # operator turns the argument into text, so identifier and value come from the same token
// and cannot drift apart. A row typed by hand could name one constant and test another.
#define QM_KEY(NAME)                                                                                                   \
    KeyName { #NAME, ProfileKeys::NAME }

// Every top-level key constant whose key is its own name in lower case.
const std::vector<KeyName>& plain_keys() {
    // Built on the first call and shared by both tests. A new constant that follows the lower-case
    // rule needs a row here, while one with a different spelling belongs in `other` and `actual`
    // below, because a row here would fail the spelling test.
    static const std::vector<KeyName> keys = {
        QM_KEY(VERSION),
        QM_KEY(GAME_VERSION),
        QM_KEY(SAVE_WRITE_COUNT),
        QM_KEY(COINS),
        QM_KEY(INVENTORY_SLOTS),
        QM_KEY(EQUIP_SLOTS),
        QM_KEY(WAREHOUSE_SLOTS),
        QM_KEY(PLANTING_BOX_SLOTS),
        QM_KEY(BACKPACK_SIZE),
        QM_KEY(WAREHOUSE_SIZE),
        QM_KEY(WAREHOUSE_CAP_64_REPAIRED),
        QM_KEY(BEST_SURVIVAL_DAY),
        QM_KEY(BEST_DUNGEON_DEPTH),
        QM_KEY(BEST_FISH_WEIGHT_GRAMS),
        QM_KEY(ISLAND_BOSS_MILESTONES_CLEARED),
        QM_KEY(PENDING_ISLAND_BOSS_MILESTONE),
        QM_KEY(CURRENT_ISLAND_DAY),
        QM_KEY(CURRENT_ISLAND_IS_NIGHT),
        QM_KEY(DUNGEON_BOSS_DEPTHS_CLEARED),
        QM_KEY(RESCUED_NPCS),
        QM_KEY(DEEP_JUNGLE_CLEARED_CAMPS),
        QM_KEY(DEEP_JUNGLE_LOOTED_CHESTS),
        QM_KEY(DEEP_JUNGLE_CHEST_STATES),
        QM_KEY(OTHER_WORLD_CLEARED_CAMPS),
        QM_KEY(OTHER_WORLD_LOOTED_CHESTS),
        QM_KEY(OTHER_WORLD_CHEST_STATES),
        QM_KEY(HEAVEN_CLEARED_CAMPS),
        QM_KEY(HEAVEN_LOOTED_CHESTS),
        QM_KEY(HEAVEN_CHEST_STATES),
        QM_KEY(HEAVEN_GATE_OPENED),
        QM_KEY(HEAVEN_TOWER_LEVEL),
        QM_KEY(HEAVEN_WALL_LEVEL),
        QM_KEY(HEAVEN_HEALING_TOWER_LEVEL),
        QM_KEY(SELECTED_CAROUSEL_INDEX),
        QM_KEY(SELECTED_START_LEVEL),
        QM_KEY(DUNGEON_MINIMAP_OPEN),
        QM_KEY(PET_COLLECTION),
        QM_KEY(FARM_DATA),
        QM_KEY(WORKBENCH_DATA),
        QM_KEY(COOKING_DATA),
        QM_KEY(PLACED_OBJECTS),
        QM_KEY(FORGE_SESSION),
        QM_KEY(PERMANENT_ATTACK_FLAT),
        QM_KEY(PERMANENT_ATTACK_BONUS),
        QM_KEY(PERMANENT_ATTACK_PERCENT),
        QM_KEY(PERMANENT_MAX_HEALTH_FLAT),
        QM_KEY(PERMANENT_MAX_HEALTH_PERCENT),
        QM_KEY(SCARECROW_MAX_HP),
        QM_KEY(REWARDED_AD_LIFETIME_TOTAL),
        QM_KEY(AD_MILESTONE_CLAIMED_TIER),
        QM_KEY(AD_MILESTONE_WAREHOUSE_BONUS),
        QM_KEY(SAVE_UNIONID),
        QM_KEY(STARTER_SWORD_GRANTED),
        QM_KEY(PLAYER_LEVEL),
        QM_KEY(PLAYER_XP),
        QM_KEY(RUN_ACTIVE),
        QM_KEY(RUN_CLEAN_EXIT),
        QM_KEY(RUN_CHECKPOINT_PENDING_XP),
        QM_KEY(RUN_CHECKPOINT_KILLS),
        QM_KEY(RUN_CHECKPOINT_ELAPSED_SEC),
        QM_KEY(RUN_CHECKPOINT_CONTEXT_SCALE),
        QM_KEY(RUN_CHECKPOINT_IS_DUNGEON),
        QM_KEY(SKILL_TREE_RANKS),
        QM_KEY(SKILL_TREE_RESET_COUNT),
        QM_KEY(QUEST_STATES),
        QM_KEY(QUEST_COMPLETIONS),
        QM_KEY(ACHIEVEMENT_UNLOCKED),
        QM_KEY(ACHIEVEMENT_PROGRESS),
        QM_KEY(ACHIEVEMENT_TAP_INCREMENT_REPORTED),
        QM_KEY(ACHIEVEMENT_CONSECUTIVE_SURVIVAL_DAYS),
        QM_KEY(ACHIEVEMENT_HUB_REENTRY_PENDING),
        QM_KEY(ACHIEVEMENT_TAP_INCREMENT_REPAIR_V1),
        QM_KEY(DAILY_AD_LAST_TRUSTED_UNIX),
        QM_KEY(DAILY_AD_LAST_UTC_DAY),
        QM_KEY(DAILY_AD_DOT_DISMISSED_DAY),
        QM_KEY(DAILY_AD_TIME_CHEAT_BLOCKED),
        QM_KEY(DAILY_AD_FREE_PERMANENT),
        QM_KEY(DAILY_AD_XP_WATCH_COUNT),
        QM_KEY(DAILY_AD_XP_BONUS_PERCENT),
        QM_KEY(DAILY_AD_REFORGE_STONE_WATCH_COUNT),
        QM_KEY(DAILY_AD_FREE_USES),
        QM_KEY(DAILY_AD_RANDOM_BONUS_WATCH_COUNT),
        QM_KEY(DAILY_AD_PHONE_WHEEL_SPIN_COUNT),
        QM_KEY(DAILY_AD_RANDOM_BONUS_GOLD_PERCENT),
        QM_KEY(DAILY_AD_RANDOM_BONUS_EQUIP_DROP_PERCENT),
        QM_KEY(DAILY_AD_RANDOM_BONUS_ATTACK_PERCENT),
        QM_KEY(DAILY_AD_RANDOM_BONUS_HP_PERCENT),
        QM_KEY(DAILY_AD_FISHING_CLAIMED),
        QM_KEY(DAILY_AD_SOUP_CLAIMED),
        QM_KEY(DAILY_AD_FEAST_CLAIMED),
        QM_KEY(DAILY_AD_LEGENDARY_STORAGE_CHEST_CLAIMED),
        QM_KEY(DAILY_AD_COLLECTOR_CLAIMED),
        QM_KEY(DAILY_AD_RANDOM_BONUS_TYPE),
        QM_KEY(DAILY_AD_RANDOM_BONUS_TYPE_DAY),
        QM_KEY(DAILY_AD_RANDOM_BONUS_PERCENT),
        QM_KEY(DAILY_AD_RANDOM_BONUS_SWORDFISH_DROP_PERCENT),
        QM_KEY(DAILY_AD_RANDOM_BONUS_CHEST_LEGENDARY_WEAPON_PERCENT),
        QM_KEY(DAILY_AD_MIGRATION_20260703_APPLIED),
        QM_KEY(DAUGHTER_FARM_ASSIST_PLANTING_REQUESTED),
        QM_KEY(DAUGHTER_FARM_ASSIST_LIVESTOCK_REQUESTED),
        QM_KEY(LADY_LIVESTOCK_ASSIST_REQUESTED),
        QM_KEY(LADY_LIVESTOCK_ASSIST_SPECIES),
        QM_KEY(DAUGHTER_FARM_ASSIST_REQUESTED),
        QM_KEY(BUTCHER_LIVESTOCK_ASSIST_REQUESTED),
        QM_KEY(BUTCHER_FISH_ASSIST_REQUESTED),
        QM_KEY(BUTCHER_FISH_QUEUE),
        QM_KEY(BUTCHER_LIVESTOCK_QUEUE),
        QM_KEY(BUTCHER_ACTIVE_JOB),
    };
    return keys;
}

std::string lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold. Digits and underscores pass through unchanged, so
    // WAREHOUSE_CAP_64_REPAIRED becomes warehouse_cap_64_repaired.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

TEST(ProfileKeysTest, KeyConstantsSpellTheirOwnNames) {
    // EXPECT rather than ASSERT lets the loop go on, so one run reports every misspelt key.
    for (const KeyName& k : plain_keys()) EXPECT_EQ(k.key, lower(k.constant));
}

TEST(ProfileKeysTest, KeysWithOtherNamesAndNoKeyTwice) {
    // The festival keys are named otherwise; no two constants may share a key.
    const std::vector<KeyName> other = {
        {"DUANWU_BACKPACK_EXPAND", "duanwu_backpack_expand_redeemed"},
        {"DUANWU_WAREHOUSE_EXPAND", "duanwu_warehouse_expand_redeemed"},
        {"DUANWU_PET_FOOD_COUNT", "duanwu_pet_food_exchange_count"},
        {"DUANWU_DIAMOND_COUNT", "duanwu_diamond_exchange_count"},
        {"DUANWU_DALI_PILL_COUNT", "duanwu_dali_pill_exchange_count"},
    };
    // Must list the constants in the same order as `other`, since the loop pairs them by index
    // alone. Add to both together: a longer `other` would read past the end of `actual`.
    const std::vector<std::string> actual = {ProfileKeys::DUANWU_BACKPACK_EXPAND, ProfileKeys::DUANWU_WAREHOUSE_EXPAND,
                                             ProfileKeys::DUANWU_PET_FOOD_COUNT, ProfileKeys::DUANWU_DIAMOND_COUNT,
                                             ProfileKeys::DUANWU_DALI_PILL_COUNT};
    for (size_t i = 0; i < other.size(); ++i) EXPECT_EQ(actual[i], other[i].key) << other[i].constant;

    // insert() returns a pair whose `second` is false when the value was already there, so the
    // second holder of a key is the one reported. Two constants with one key would make two
    // profile fields overwrite each other.
    std::set<std::string> seen;
    for (const KeyName& k : plain_keys()) EXPECT_TRUE(seen.insert(k.key).second) << k.key;
    for (const std::string& k : actual) EXPECT_TRUE(seen.insert(k).second) << k;
    // Legacy keys join the same set, so a current key cannot reuse an old name and be mistaken for
    // old data. Only their uniqueness is tested here, not their spelling.
    for (const char* legacy :
         {ProfileKeys::LEGACY_PLAYER_INVENTORY_SLOTS, ProfileKeys::LEGACY_BACKPACK_SLOTS, ProfileKeys::LEGACY_INVENTORY,
          ProfileKeys::LEGACY_EQUIP_INVENTORY_SLOTS, ProfileKeys::LEGACY_EQUIPMENT_SLOTS,
          ProfileKeys::LEGACY_WAREHOUSE_INVENTORY_SLOTS, ProfileKeys::LEGACY_WAREHOUSE}) {
        EXPECT_TRUE(seen.insert(legacy).second) << legacy;
    }
}

} // namespace
