// The daily advert rules without a service: the slot catalog, the profile repair of older and hostile
// values, the advert day and its clock guard, and the milestone tiers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "src/resources/adverts/ad_milestone_catalog.hpp"
#include "src/resources/adverts/daily_ad_catalog.hpp"
#include "src/resources/adverts/daily_ad_profile_migration.hpp"
#include "src/resources/adverts/daily_ad_time_guard.hpp"

using Cat = DailyAdCatalog;
using Migration = DailyAdProfileMigration;
using Milestones = AdMilestoneCatalog;

namespace {
// 2026-03-10 12:00:00 UTC.
constexpr double NOON = 1773144000.0;

// The clock and the offset are overridden through static calls, so TearDown hands both back;
// otherwise later tests would also run at noon of 2026-03-10. The day keys expected below depend
// on both values.
struct DailyAdRulesTest : ::testing::Test {
    void SetUp() override {
        Time::set_unix_time_override(NOON);
        Time::set_utc_offset_override(0);
    }
    void TearDown() override {
        Time::set_unix_time_override(std::nullopt);
        Time::set_utc_offset_override(std::nullopt);
    }
};
} // namespace

// An empty claim key marks a slot that is not limited to one claim a day, which the last check in
// the loop holds against is_daily_once_slot. Unit ids are checked only for being empty or not.
// Slots 9 and -1 lie outside the catalog and must answer empty values.
TEST(DailyAdCatalogTest, SlotsKeysPlacementsAndRewards) {
    struct Case {
        int slot;
        const char* claim_key;
        bool rewarded_id;
        bool fullscreen_id;
        size_t reward_entries;
    };
    const Case cases[] = {
        {Cat::XP_BONUS, "", true, false, 0},
        {Cat::FISHING_PACK, "daily_ad_fishing_claimed", true, false, 2},
        {Cat::SOUP_PACK, "daily_ad_soup_claimed", true, false, 1},
        {Cat::FEAST_PACK, "daily_ad_feast_claimed", true, false, 1},
        {Cat::REFORGE_STONE_PACK, "", true, false, 1},
        {Cat::DAILY_RANDOM_BONUS, "", true, false, 0},
        {Cat::LEGENDARY_STORAGE_CHEST_PACK, "daily_ad_legendary_storage_chest_claimed", true, false, 1},
        {Cat::COLLECTOR_BUFF, "daily_ad_collector_claimed", true, false, 0},
        {Cat::PHONE_WHEEL, "", false, true, 0},
        {9, "", false, false, 0},
        {-1, "", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(Cat::get_daily_claim_profile_key(c.slot), c.claim_key);
        EXPECT_EQ(!Cat::get_rewarded_ad_unit_id(c.slot).empty(), c.rewarded_id);
        EXPECT_EQ(!Cat::get_fullscreen_ad_unit_id(c.slot).empty(), c.fullscreen_id);
        EXPECT_EQ(Cat::get_item_reward_entries(c.slot).size(), c.reward_entries);
        EXPECT_EQ(Cat::is_daily_once_slot(c.slot), std::string(c.claim_key) != "");
    }
    // Five placements serve the nine slots.
    EXPECT_EQ(Cat::get_rewarded_ad_unit_id(Cat::XP_BONUS), Cat::get_rewarded_ad_unit_id(Cat::COLLECTOR_BUFF));
    EXPECT_EQ(Cat::get_rewarded_ad_unit_id(Cat::SOUP_PACK), Cat::get_rewarded_ad_unit_id(Cat::FEAST_PACK));
    EXPECT_NE(Cat::get_rewarded_ad_unit_id(Cat::FISHING_PACK), Cat::get_rewarded_ad_unit_id(Cat::SOUP_PACK));
    EXPECT_EQ(Cat::get_item_reward_entries(Cat::REFORGE_STONE_PACK)[0].count, 5);
    ASSERT_NE(Cat::get_item_reward_entries(Cat::REFORGE_STONE_PACK)[0].item, nullptr);
    EXPECT_EQ(Cat::get_slot_title(12), "");
    EXPECT_FALSE(Cat::get_slot_description(Cat::PHONE_WHEEL).empty());
}

TEST(DailyAdCatalogTest, IdsAreOneToThirtyTwoDigits) {
    for (const char* ok : {"1", "2000000001", "12345678901234567890123456789012"})
        EXPECT_TRUE(AdSdkConfig::is_valid_id(ok));
    // 32 digits pass and 33 fail. Signs, spaces and letters are refused, and so are full-width
    // digits: only ASCII 0 to 9 count.
    for (const char* bad : {"", "12a", " 12", "-5", "123456789012345678901234567890123", "１２"})
        EXPECT_FALSE(AdSdkConfig::is_valid_id(bad)) << bad;
    EXPECT_FALSE(AdSdkConfig::app_id().empty());
}

TEST(DailyAdCatalogTest, RandomBonusTypes) {
    // Types left out of the map show +0%, and the 73 given for health is shown as 50: the text
    // caps what it is handed.
    EXPECT_EQ(Cat::format_random_bonus_status({{Cat::GOLD, 20}, {Cat::HP, 73}}),
              "金币获取 +20%  装备爆率 +0%  攻击力 +0%  生命值 +50%");
    EXPECT_EQ(Cat::clamp_random_bonus_type(7), Cat::HP);
    EXPECT_EQ(Cat::clamp_random_bonus_type(-1), Cat::GOLD);
    EXPECT_EQ(Cat::get_random_bonus_per_ad_percent(Cat::GOLD), 10);
    EXPECT_EQ(Cat::get_random_bonus_per_ad_percent(Cat::ATTACK), 5);
    EXPECT_EQ(Cat::get_random_bonus_type_title(Cat::EQUIP_DROP), "装备爆率 +5%");
    // Unlike clamp_random_bonus_type, which turns 7 into HP and -1 into GOLD, the label does not
    // clamp: type 9 gets a general text.
    EXPECT_EQ(Cat::get_random_bonus_type_short_label(9), "随机加成");
    RandomNumberGenerator seeded(7);
    // The global generator now points at this local object, so it must be set back to null before
    // the test returns, or later rolls would use a dead object. The fixed seed makes the 200 rolls
    // repeatable.
    RandomNumberGenerator::set_global(&seeded);
    bool seen[4] = {};
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(Cat::roll_random_bonus_type({Cat::ATTACK}), Cat::ATTACK);
        seen[Cat::roll_random_bonus_type()] = true;
    }
    RandomNumberGenerator::set_global(nullptr);
    for (bool s : seen) EXPECT_TRUE(s);
}

TEST(DailyAdProfileMigrationTest, ReadersOfLooseValues) {
    struct Case {
        Json value;
        bool flag;
        int64_t number;
    };
    // The two readers judge a value separately: the text "12" is the number 12 but not a true
    // flag, and true is a flag but the number 0. Texts are trimmed and their case is ignored.
    // Reals lose their fraction toward zero, so -3.9 gives -3, and ones too large give 0 while
    // still counting as true. The last row is 2^55, which would fit in 64 bits, yet as a real it
    // reads 0.
    const Case cases[] = {
        {true, true, 0},
        {"TRUE ", true, 0},
        {1, true, 1},
        {2.0, true, 2},
        {3.9, true, 3},
        {-3.9, true, -3},
        {"no", false, 0},
        {"on", false, 0},
        {"yes", true, 0},
        {"12", false, 12},
        {" -7 ", false, -7},
        {"1.5", false, 0},
        {0, false, 0},
        {nullptr, false, 0},
        {Json::array({1}), false, 0},
        {1e300, true, 0},
        {std::numeric_limits<double>::infinity(), true, 0},
        {"99999999999999999999", false, 0},
        {9007199254740993.0 * 4, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Migration::read_bool(c.value), c.flag) << c.value.dump();
        EXPECT_EQ(Migration::read_int(c.value), c.number) << c.value.dump();
    }
}

TEST_F(DailyAdRulesTest, NormalisationRepairsCountsPercentsAndOlderLayouts) {
    struct Case {
        const char* name;
        Json in;
        Json expect; // keys that must hold these values afterwards
        std::vector<std::string> gone;
    };
    // The watch count is raised to fit the percentage, not the other way round: 45 % at 20 a watch
    // needs 3 watches, while 9 watches are capped at 5 and leave 0 %. Random watches add up per
    // type, 20 / 10 + 5 / 5 = 3. Older percentages merge by the larger value, not by sum: 30 over
    // 20 gives 30, and 40, 25 and 10 give 40. The whole number 5000000000 is capped at 1000000,
    // but the real 1e18 is too large to read and becomes 0.
    const Case cases[] = {
        {"xp raised to what its percent implies",
         {{"daily_ad_xp_bonus_percent", 45}, {"daily_ad_xp_watch_count", 1}},
         {{"daily_ad_xp_bonus_percent", 45}, {"daily_ad_xp_watch_count", 3}},
         {}},
        {"xp percent capped",
         {{"daily_ad_xp_bonus_percent", 140}},
         {{"daily_ad_xp_bonus_percent", 100}, {"daily_ad_xp_watch_count", 5}},
         {}},
        {"watch count capped",
         {{"daily_ad_xp_watch_count", 9}},
         {{"daily_ad_xp_watch_count", 5}, {"daily_ad_xp_bonus_percent", 0}},
         {}},
        {"random watches from the percents",
         {{"daily_ad_random_bonus_gold_percent", 20}, {"daily_ad_random_bonus_attack_percent", 5}},
         {{"daily_ad_random_bonus_watch_count", 3}},
         {}},
        {"older single percentage of type 3",
         {{"daily_ad_random_bonus_percent", 30},
          {"daily_ad_random_bonus_type", 3},
          {"daily_ad_random_bonus_type_day", "x"},
          {"daily_ad_random_bonus_hp_percent", 20}},
         {{"daily_ad_random_bonus_hp_percent", 30}},
         {"daily_ad_random_bonus_percent", "daily_ad_random_bonus_type", "daily_ad_random_bonus_type_day"}},
        {"older type 7 reads health",
         {{"daily_ad_random_bonus_percent", 30}, {"daily_ad_random_bonus_type", 7}},
         {{"daily_ad_random_bonus_hp_percent", 30}},
         {}},
        {"older type -1 reads gold",
         {{"daily_ad_random_bonus_percent", 30}, {"daily_ad_random_bonus_type", -1}},
         {{"daily_ad_random_bonus_gold_percent", 30}},
         {}},
        {"older zero percentage stays",
         {{"daily_ad_random_bonus_percent", 0}, {"daily_ad_random_bonus_type", 2}},
         {{"daily_ad_random_bonus_percent", 0}, {"daily_ad_random_bonus_type", 2}},
         {}},
        {"older bonus types folded",
         {{"daily_ad_random_bonus_swordfish_drop_percent", 40},
          {"daily_ad_random_bonus_chest_legendary_weapon_percent", 25},
          {"daily_ad_random_bonus_equip_drop_percent", 10}},
         {{"daily_ad_random_bonus_equip_drop_percent", 40}},
         {"daily_ad_random_bonus_swordfish_drop_percent", "daily_ad_random_bonus_chest_legendary_weapon_percent"}},
        {"claim flags",
         {{"daily_ad_soup_claimed", "yes"}, {"daily_ad_feast_claimed", "on"}, {"daily_ad_fishing_claimed", 2.0}},
         {{"daily_ad_soup_claimed", true}, {"daily_ad_feast_claimed", false}, {"daily_ad_fishing_claimed", true}},
         {}},
        {"reals and digit texts become whole numbers",
         {{"daily_ad_reforge_stone_watch_count", 3.0},
          {"daily_ad_free_uses", "12"},
          {"daily_ad_last_trusted_unix", "1.5"}},
         {{"daily_ad_reforge_stone_watch_count", 3}, {"daily_ad_free_uses", 12}, {"daily_ad_last_trusted_unix", 0}},
         {}},
        {"hostile counts held",
         {{"daily_ad_free_uses", 1e18}, {"daily_ad_reforge_stone_watch_count", -4}},
         {{"daily_ad_free_uses", 0}, {"daily_ad_reforge_stone_watch_count", 0}},
         {}},
        {"huge uses capped", {{"daily_ad_free_uses", 5000000000}}, {{"daily_ad_free_uses", 1000000}}, {}},
        {"day key from progress", {{"daily_ad_soup_claimed", "yes"}}, {{"daily_ad_last_utc_day", "2026-03-10"}}, {}},
        {"day key from the trusted time",
         {{"daily_ad_last_trusted_unix", 86400 * 3}},
         {{"daily_ad_last_utc_day", "1970-01-04"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json p = c.in;
        p["unrelated"] = "kept";
        Migration::normalize(p);
        for (auto it = c.expect.begin(); it != c.expect.end(); ++it) EXPECT_EQ(p[it.key()], it.value()) << it.key();
        for (const std::string& key : c.gone) EXPECT_FALSE(p.contains(key)) << key;
        EXPECT_EQ(p["unrelated"], "kept");
        Json again = p;
        Migration::normalize(again);
        EXPECT_EQ(again, p) << "normalising twice changed the profile";
        // The advert keys alone (what the advert service copies out of a large profile) normalise as they
        // do inside the whole profile.
        Json whole = c.in;
        // These three keys test the edges of the key selection: in sort order "coins" comes before
        // the advert keys, "daily_ad" just before them since it lacks the closing underscore, and
        // "zz_last" after them. The size check then shows that none of the row's own keys was
        // lost.
        whole["coins"] = 5;
        whole["daily_ad"] = 3;
        whole["zz_last"] = 1;
        Json alone = Migration::daily_ad_keys_of(whole);
        EXPECT_FALSE(alone.contains("coins") || alone.contains("daily_ad") || alone.contains("zz_last"));
        EXPECT_EQ(alone.size(), c.in.size());
        Migration::normalize(alone);
        Migration::normalize(whole);
        // Selecting then normalising must end in the same keys and values as normalising then
        // selecting.
        EXPECT_EQ(alone, Migration::daily_ad_keys_of(whole));
    }
}

TEST_F(DailyAdRulesTest, NormalisationLeavesProfilesWithoutAdvertDataAlone) {
    // None of these keys alone counts as advert data, so even loose values such as "yes" and "3"
    // keep their text form.
    for (const Json& p :
         {Json::object(), Json{{"daily_ad_time_cheat_blocked", "yes"}}, Json{{"daily_ad_free_permanent", 1}},
          Json{{"daily_ad_phone_wheel_spin_count", "3"}}, Json{{"coins", 5}}}) {
        Json copy = p;
        Migration::normalize(copy);
        EXPECT_EQ(copy, p);
    }
    // The marker by itself is enough to start the repair, so counts and percentages are filled in
    // with 0 and the marker stays. With no progress and no trusted time there is nothing to date,
    // so no day key is added.
    Json only_marker = {{"daily_ad_migration_20260703_applied", true}};
    Migration::normalize(only_marker);
    EXPECT_EQ(only_marker["daily_ad_xp_watch_count"], 0);
    EXPECT_EQ(only_marker["daily_ad_random_bonus_hp_percent"], 0);
    EXPECT_TRUE(only_marker.contains("daily_ad_migration_20260703_applied"));
    EXPECT_FALSE(only_marker.contains("daily_ad_last_utc_day"));
}

TEST_F(DailyAdRulesTest, DayKeysAndTheClockGuard) {
    // Offsets are in minutes. At time 0, +480 is 08:00 on the same day, while -60 is 23:00 on the
    // day before, which needs a date ahead of 1970.
    for (auto [offset, key] : {std::pair{0, "1970-01-01"}, {480, "1970-01-01"}, {-60, "1969-12-31"}}) {
        Time::set_utc_offset_override(offset);
        EXPECT_EQ(DailyAdTimeGuard::get_local_day_key(0), key) << offset;
    }
    // The loop leaves the offset at -60, and the stored days below are written for offset 0.
    Time::set_utc_offset_override(0);
    const int64_t now = int64_t(NOON);
    struct Case {
        const char* name;
        Json profile;
        bool rolled, blocked, unblocked;
    };
    // The tolerance includes its limit: a clock 300 s behind the trusted time passes and 301 s
    // blocks. A new date does not roll while the clock is still behind, so 200 s neither rolls nor
    // blocks. Lifting a block does not roll the day in the same call, even with a stored day of
    // 2026-03-01, and a block without a trusted time lifts at once.
    const Case cases[] = {
        {"nothing stored rolls", Json::object(), true, false, false},
        {"same day",
         {{"daily_ad_last_trusted_unix", now - 10}, {"daily_ad_last_utc_day", "2026-03-10"}},
         false,
         false,
         false},
        {"a new date",
         {{"daily_ad_last_trusted_unix", now - 86400}, {"daily_ad_last_utc_day", "2026-03-09"}},
         true,
         false,
         false},
        {"300 s behind is tolerated",
         {{"daily_ad_last_trusted_unix", now + 300}, {"daily_ad_last_utc_day", "2026-03-10"}},
         false,
         false,
         false},
        {"301 s behind blocks",
         {{"daily_ad_last_trusted_unix", now + 301}, {"daily_ad_last_utc_day", "2026-03-10"}},
         false,
         true,
         false},
        {"a new date within the tolerance waits",
         {{"daily_ad_last_trusted_unix", now + 200}, {"daily_ad_last_utc_day", "2026-03-09"}},
         false,
         false,
         false},
        {"caught up unblocks without a roll",
         {{"daily_ad_last_trusted_unix", now - 5},
          {"daily_ad_last_utc_day", "2026-03-01"},
          {"daily_ad_time_cheat_blocked", true}},
         false,
         false,
         true},
        {"a block with no trusted time lifts",
         {{"daily_ad_time_cheat_blocked", true}, {"daily_ad_last_utc_day", "2026-03-10"}},
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = DailyAdTimeGuard::evaluate(c.profile);
        EXPECT_EQ(e.day_rolled, c.rolled);
        EXPECT_EQ(e.time_cheat_blocked, c.blocked);
        EXPECT_EQ(e.just_unblocked, c.unblocked);
        EXPECT_EQ(e.now_day, "2026-03-10");
    }
}

TEST(AdMilestoneCatalogTest, TiersRewardsAndTexts) {
    ASSERT_EQ(Milestones::get_milestone_tiers().size(), 50u);
    struct Case {
        int64_t tier;
        Milestones::RewardType type;
    };
    // The reward types repeat every four tiers: attack, warehouse, health, backpack. Tier 50 is
    // the fifth and starts over with attack; tier 500 is the fiftieth, two past twelve full
    // rounds, so it is warehouse.
    for (const Case& c : {Case{10, Milestones::ATTACK_PERCENT}, Case{20, Milestones::WAREHOUSE_SLOTS},
                          Case{30, Milestones::HP_PERCENT}, Case{40, Milestones::BACKPACK_SLOTS},
                          Case{50, Milestones::ATTACK_PERCENT}, Case{500, Milestones::WAREHOUSE_SLOTS}})
        EXPECT_EQ(Milestones::get_reward_type_for_tier(c.tier), c.type) << c.tier;
    EXPECT_EQ(Milestones::format_milestone_line(10), "观看 10 个广告 · 攻击力 +1%（永久）");
    EXPECT_EQ(Milestones::format_bonus_summary(10), "已获：攻击 +1.0%  生命 +0.0%  仓库 +0  背包 +0");
    // Fifty tiers split into 13 each for attack and warehouse and 12 each for health and backpack.
    // The totals fit that: 13 x 1 %, 12 x 2 %, 13 x 8 slots and 12 x 8 slots.
    const auto all = Milestones::summarize_claimed_rewards(500);
    EXPECT_DOUBLE_EQ(all.attack_percent, 13.0);
    EXPECT_DOUBLE_EQ(all.hp_percent, 24.0);
    EXPECT_EQ(all.warehouse_slots, 104);
    EXPECT_EQ(all.backpack_slots, 96);
    // Rounds down to a tier that exists: 55 gives 50, a count past the last tier gives 500 and a
    // negative one gives 0.
    for (auto [raw, aligned] : {std::pair<int64_t, int64_t>{55, 50}, {730, 500}, {-5, 0}, {0, 0}, {10, 10}})
        EXPECT_EQ(Milestones::align_claimed_tier(raw), aligned) << raw;
    EXPECT_EQ(Milestones::get_next_milestone_tier(490), 500);
    // The last tier answers itself, so this value alone does not tell whether 500 is still ahead
    // or already reached.
    EXPECT_EQ(Milestones::get_next_milestone_tier(500), 500);
    EXPECT_EQ(Milestones::get_next_milestone_tier(0), 10);
}
