// PermanentUpgrades: attack and health upgrades, the scarecrow and the advert milestones' warehouse slots.
#include <limits>

#include <gtest/gtest.h>

#include "memory_profile_access.hpp"
#include "player_test_support.hpp"
#include "src/scenes/entities/player/permanent_upgrades.hpp"

using namespace player_test;
using K = ProfileKeys;

namespace {

// Checks how permanent upgrades are capped, refused, read back and saved. The fixture test goes
// through the manager and the real store, planting out-of-range values in the live profile and
// ending with a look at the save file. The second test builds PermanentUpgrades on
// MemoryProfileAccess, where patches can be counted and malformed values placed directly.
class Upgrades : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        start(false);
    }
    Json profile() { return store->get_profile(); }
};

} // namespace

TEST_F(Upgrades, ReadInRangeAndHeldBackUntilTheNextWrite) {
    // 9 + 3 would be 12 and is cut to the cap of 10. The add still returns true because the value
    // rose; at the cap the next add returns false.
    store->get_profile_mutable()[K::PERMANENT_ATTACK_FLAT] = 9;
    EXPECT_TRUE(manager->add_permanent_attack_flat(3));
    EXPECT_EQ(profile()[K::PERMANENT_ATTACK_FLAT], 10);
    EXPECT_FALSE(manager->add_permanent_attack_flat(1));
    EXPECT_FALSE(manager->add_permanent_attack_flat(0));
    // A true result does not mean that something changed: a percent add of 0 and a warehouse add
    // of -5 are accepted, while a flat or bonus add of 0 is refused.
    EXPECT_TRUE(manager->add_permanent_attack_percent(0));
    EXPECT_TRUE(manager->add_ad_milestone_warehouse_bonus(-5));
    EXPECT_FALSE(manager->add_permanent_attack_bonus(0));
    // These values bypass the add methods, so the getters have to apply the range themselves: 15
    // reads as 10 and -4 as 0.
    store->get_profile_mutable()[K::PERMANENT_ATTACK_FLAT] = 15;
    store->get_profile_mutable()[K::PERMANENT_MAX_HEALTH_FLAT] = -4;
    EXPECT_EQ(manager->get_permanent_attack_flat(), 10);
    EXPECT_EQ(manager->get_permanent_max_health_flat(), 0);
    EXPECT_TRUE(manager->set_scarecrow_max_hp(-20));
    EXPECT_EQ(manager->get_scarecrow_max_hp(), 0);
    store->get_profile_mutable()[K::PERMANENT_MAX_HEALTH_PERCENT] = 50;
    store->get_profile_mutable()[K::PERMANENT_ATTACK_PERCENT] = 3;
    // The two getters have different shapes: the health multiplier includes the base, 1 + 50 / 100
    // = 1.5, while the attack bonus is the bare fraction, 3 / 100 = 0.03.
    EXPECT_DOUBLE_EQ(manager->get_permanent_max_health_multiplier(), 1.5);
    EXPECT_DOUBLE_EQ(manager->get_permanent_attack_percent_bonus(), 0.03);

    // Held back, read at once, and in the file after the next write of any kind.
    EXPECT_TRUE(manager->add_permanent_max_health_flat(7, false));
    // The profile still held -4 before this add. The sum starts from the value as read, 0 + 7 = 7,
    // not from the raw one, which would give 3.
    EXPECT_EQ(manager->get_permanent_max_health_flat(), 7);
    manager->flush_profile_autosave_now();
    EXPECT_EQ(read_save()[K::PERMANENT_MAX_HEALTH_FLAT], 7);
}

// An add with save_now goes out as one unforced patch; without it only the live profile changes, and the
// value reads back at once.
TEST(PermanentUpgradesAlone, SaveNowPatchesAndHeldBackChangesOnlyTheLiveProfile) {
    MemoryProfileAccess access;
    PermanentUpgrades upgrades(access);
    EXPECT_TRUE(upgrades.add_permanent_attack_bonus(1.5, false));
    EXPECT_TRUE(upgrades.add_permanent_max_health_flat(20, false));
    EXPECT_TRUE(upgrades.add_ad_milestone_warehouse_bonus(8, false));
    // Three held-back adds have produced no patch, so the values read below can only come from the
    // live profile.
    EXPECT_TRUE(access.patches.empty());
    EXPECT_DOUBLE_EQ(upgrades.get_permanent_attack_bonus(), 1.5);
    EXPECT_EQ(upgrades.get_permanent_max_health_flat(), 20);
    EXPECT_EQ(upgrades.get_ad_milestone_warehouse_bonus(), 8);

    EXPECT_TRUE(upgrades.add_permanent_attack_percent(2.5));
    EXPECT_TRUE(upgrades.add_permanent_max_health_percent(10.0));
    EXPECT_EQ(access.patches.size(), 2u);
    EXPECT_EQ(access.forced, 0);
    EXPECT_DOUBLE_EQ(upgrades.get_permanent_attack_percent_bonus(), 0.025);
    EXPECT_DOUBLE_EQ(upgrades.get_permanent_max_health_multiplier(), 1.1);

    // Values no real game writes read as their range.
    access.profile[K::PERMANENT_ATTACK_BONUS] = -3.0;
    // 1e300 fits no integer type, and converting such a double to an integer is undefined in C++,
    // so the range has to be applied before the conversion.
    access.profile[K::PERMANENT_ATTACK_FLAT] = 1e300;
    // A number stored as text is not parsed; it reads as 0.
    access.profile[K::PERMANENT_ATTACK_PERCENT] = "50";
    EXPECT_DOUBLE_EQ(upgrades.get_permanent_attack_bonus(), 0.0);
    EXPECT_EQ(upgrades.get_permanent_attack_flat(), PermanentUpgrades::DALI_PILL_PERMANENT_ATTACK_MAX);
    EXPECT_DOUBLE_EQ(upgrades.get_permanent_attack_percent(), 0.0);
    // The total is the capped flat value plus the bonus, 10 + 0, both taken after their ranges are
    // applied.
    EXPECT_DOUBLE_EQ(upgrades.get_permanent_attack_total(), 10.0);
    EXPECT_FALSE(upgrades.can_add_permanent_attack_flat());
    EXPECT_FALSE(upgrades.add_permanent_max_health_flat(-1));
    // Infinity has to be refused on entry: once added, no later finite add could bring the sum
    // back.
    EXPECT_FALSE(upgrades.add_permanent_attack_bonus(std::numeric_limits<double>::infinity()));
}
