// Heaven building levels: the stats of each kind by level, the prices, and the upgrade's refusals.
#include <gtest/gtest.h>

#include <limits>

#include "tests/src/resources/placement/placement_test_support.hpp"

namespace {
using HBM = HeavenBuildingManager;

// The JSON type of an expected value chooses the comparison: a value written with a decimal point
// is compared as a double, a whole number exactly.
struct StatsCase {
    const char* kind;
    int64_t level;
    Json expected;
};

// Health and damage grow by a fixed step per level above 1. A tower gains 7200 health and 900
// damage, so level 101 has 120000 + 100 x 7200 = 840000 health. Levels below 1 count as level 1,
// but nothing stops at 200: the 201 rows keep growing. The range rows fit a rounded line from 360
// at level 1 to 500 at level 200, while the cooldown stops falling at 0.4.
TEST(HeavenBuildingStats, EachKindFollowsItsFormulaAcrossTheLevels) {
    const StatsCase cases[] = {
        {HBM::PLACEABLE_TOWER,
         0,
         {{"max_health", 120000}, {"damage", 6000}, {"attack_range", 360}, {"attack_cooldown", 1.0}}},
        {HBM::PLACEABLE_TOWER,
         1,
         {{"max_health", 120000}, {"damage", 6000}, {"attack_range", 360}, {"attack_cooldown", 1.0}}},
        {HBM::PLACEABLE_TOWER,
         2,
         {{"max_health", 127200}, {"damage", 6900}, {"attack_range", 361}, {"attack_cooldown", 0.99}}},
        {HBM::PLACEABLE_TOWER,
         3,
         {{"max_health", 134400}, {"damage", 7800}, {"attack_range", 361}, {"attack_cooldown", 0.99}}},
        {HBM::PLACEABLE_TOWER,
         101,
         {{"max_health", 840000}, {"damage", 96000}, {"attack_range", 430}, {"attack_cooldown", 0.4}}},
        {HBM::PLACEABLE_TOWER,
         200,
         {{"max_health", 1552800}, {"damage", 185100}, {"attack_range", 500}, {"attack_cooldown", 0.4}}},
        {HBM::PLACEABLE_TOWER,
         201,
         {{"max_health", 1560000}, {"damage", 186000}, {"attack_range", 501}, {"attack_cooldown", 0.4}}},
        {HBM::PLACEABLE_WALL, 1, {{"max_health", 600000}}},
        {HBM::PLACEABLE_WALL, 2, {{"max_health", 660000}}},
        {HBM::PLACEABLE_WALL, 200, {{"max_health", 12540000}}},
        {HBM::PLACEABLE_HEALING_TOWER, -5, {{"max_health", 80000}, {"heal_per_sec", 600}, {"heal_range", 100}}},
        {HBM::PLACEABLE_HEALING_TOWER, 3, {{"max_health", 89600}, {"heal_per_sec", 780}, {"heal_range", 102}}},
        {HBM::PLACEABLE_HEALING_TOWER, 200, {{"max_health", 1035200}, {"heal_per_sec", 18510}, {"heal_range", 300}}},
        {HBM::PLACEABLE_HEALING_TOWER, 201, {{"max_health", 1040000}, {"heal_per_sec", 18600}, {"heal_range", 301}}},
        {"storage_chest", 5, Json::object()},
    };
    for (const StatsCase& c : cases) {
        const Json stats = HBM::get_building_stats(c.kind, c.level);
        // Sizes are compared first because the loop walks the expected keys and would not notice
        // an extra stat.
        ASSERT_EQ(stats.size(), c.expected.size()) << c.kind << " " << c.level;
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
            if (it.value().is_number_float())
                EXPECT_DOUBLE_EQ(stats[it.key()].get<double>(), it.value().get<double>()) << c.kind << " " << c.level;
            else
                EXPECT_EQ(stats[it.key()], it.value()) << c.kind << " " << c.level << " " << it.key();
        }
    }
}

TEST(HeavenBuildingStats, HugeLevelsAndPricesSaturateInsteadOfWrapping) {
    // At 2^53 a wall's 60000 health per level comes to about 5.4e20, well past the int64_t limit
    // of about 9.2e18. Wrapped arithmetic could give a negative health or price, so the results
    // must stop at the maximum.
    const int64_t huge = int64_t(1) << 53;
    const Json wall = HBM::get_building_stats(HBM::PLACEABLE_WALL, huge);
    EXPECT_EQ(wall["max_health"].get<int64_t>(), std::numeric_limits<int64_t>::max());
    const Json tower = HBM::get_building_stats(HBM::PLACEABLE_TOWER, huge);
    EXPECT_GT(tower["max_health"].get<int64_t>(), 0);
    EXPECT_DOUBLE_EQ(tower["attack_cooldown"].get<double>(), 0.4);
    EXPECT_EQ(HBM::get_upgrade_cost(HBM::PLACEABLE_HEALING_TOWER, huge), std::numeric_limits<int64_t>::max());
}

// The price is for leaving the current level, so level 199 costs 199 x 800000 = 159200000. Level 0
// is priced as level 1, and an unknown kind uses a base of 600000, giving 4 x 600000 = 2400000.
TEST(HeavenBuildingStats, PricesAreTheBaseTimesTheCurrentLevel) {
    struct {
        const char* kind;
        int64_t level;
        int64_t price;
    } cases[] = {
        {HBM::PLACEABLE_TOWER, 1, 800000},          {HBM::PLACEABLE_TOWER, 0, 800000},
        {HBM::PLACEABLE_TOWER, 199, 159200000},     {HBM::PLACEABLE_WALL, 2, 1200000},
        {HBM::PLACEABLE_HEALING_TOWER, 3, 3000000}, {"unknown", 4, 2400000},
    };
    for (const auto& c : cases) EXPECT_EQ(HBM::get_upgrade_cost(c.kind, c.level), c.price) << c.kind << c.level;
}

// GoogleTest builds a new fixture object for each test, so coins and levels set in one test do not
// reach the next.
class HeavenBuildingUpgrade : public ::testing::Test {
protected:
    PlacementServices s;
};

TEST_F(HeavenBuildingUpgrade, ExactCoinsBuyTheLevelAndOneCoinLessBuysNothing) {
    EXPECT_EQ(s.buildings->get_level(HBM::PLACEABLE_WALL), 1);
    std::vector<std::pair<std::string, int64_t>> heard;
    // The listener is connected before the refused attempt, so the single entry checked at the end
    // also proves that the refusal sent no notice.
    s.buildings->building_level_changed.connect(
        [&](const std::string& id, int64_t level) { heard.emplace_back(id, level); });

    // The first wall upgrade costs 600000. One coin less must leave both the coins and the level
    // as they were, so the price check has to come before any change.
    s.pm->coins = 599999;
    EXPECT_FALSE(s.buildings->can_upgrade(HBM::PLACEABLE_WALL));
    EXPECT_FALSE(s.buildings->upgrade(HBM::PLACEABLE_WALL));
    EXPECT_EQ(s.pm->coins, 599999);
    EXPECT_EQ(s.buildings->get_level(HBM::PLACEABLE_WALL), 1);

    s.pm->coins = 600000;
    EXPECT_TRUE(s.buildings->can_upgrade(HBM::PLACEABLE_WALL));
    EXPECT_TRUE(s.buildings->upgrade(HBM::PLACEABLE_WALL));
    EXPECT_EQ(s.pm->coins, 0);
    EXPECT_EQ(s.buildings->get_level(HBM::PLACEABLE_WALL), 2);
    // Levels are kept per kind: paying for the wall must not raise the tower.
    EXPECT_EQ(s.buildings->get_level(HBM::PLACEABLE_TOWER), 1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (std::pair<std::string, int64_t>{HBM::PLACEABLE_WALL, 2}));
}

TEST_F(HeavenBuildingUpgrade, TheTopLevelAndUnknownKindsRefuseWithoutSpending) {
    // 2^40 coins are far more than the 200 x 800000 = 160000000 a further tower level would cost,
    // so a refusal here cannot come from a lack of money.
    s.pm->coins = int64_t(1) << 40;
    s.pm->set_heaven_tower_level(200);
    EXPECT_TRUE(s.buildings->is_max_level(HBM::PLACEABLE_TOWER));
    EXPECT_FALSE(s.buildings->upgrade(HBM::PLACEABLE_TOWER));
    // An unknown kind has nowhere to store a level: nothing is spent for it.
    EXPECT_FALSE(s.buildings->upgrade("storage_chest"));
    EXPECT_EQ(s.pm->coins, int64_t(1) << 40);
    // Reading the level of a kind without storage gives 1 and not 0, although upgrading it is
    // refused.
    EXPECT_EQ(s.buildings->get_level("storage_chest"), 1);
}

} // namespace
