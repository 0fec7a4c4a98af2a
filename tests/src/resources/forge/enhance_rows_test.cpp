// Which row of the enhance table an attempt rolls against: the success and the break chance of the level
// it goes for (+5 from +4), never of the level the item stands at. Each attempt is replayed against the
// draws it makes, so a roll on the wrong row shows as soon as one draw falls between the two rows' rates.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "engine/core/rng.hpp"
#include "src/resources/forge/enhance_service.hpp"
#include "src/resources/items/item_data.hpp"

namespace {

using ES = EnhanceService;

// Success and break chances by the level an attempt goes for, +1 to +15.
constexpr std::array<double, 16> SUCCESS = {1.0,  1.0,  1.0,  1.0,  1.0,  0.95, 0.9,  0.85,
                                            0.75, 0.65, 0.55, 0.45, 0.35, 0.3,  0.25, 0.2};
constexpr std::array<double, 16> BREAK = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                                          0.0, 0.0, 0.0, 0.2, 0.3, 0.4, 0.5, 0.6};

// The two draws an attempt from a given seed makes.
struct Draws {
    double success, breaks;
};
Draws draws_of(uint64_t seed) {
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    rng.set_seed(seed);
    Draws d;
    d.success = rng.randf_closed();
    d.breaks = rng.randf_closed();
    rng.set_seed(seed);
    return d;
}

} // namespace

TEST(EnhanceRows, EveryAttemptRollsAgainstTheLevelItGoesFor) {
    ItemData item;
    for (int64_t current = 0; current < 15; ++current) {
        SCOPED_TRACE(current);
        const size_t target = size_t(current + 1);
        int told_apart = 0; // draws the item's own row would have judged otherwise
        for (uint64_t seed = 1; seed <= 400; ++seed) {
            const Draws d = draws_of(seed);
            item.enhance_level = current;
            const ES::Attempt a = ES::try_enhance(&item, false);
            const bool succeeds = d.success <= SUCCESS[target];
            if (succeeds != (d.success <= SUCCESS[size_t(current)])) ++told_apart;
            ASSERT_EQ(a.result == ES::Result::SUCCESS, succeeds) << "seed " << seed << ", draw " << d.success;
            if (succeeds) {
                EXPECT_EQ(a.new_level, current + 1);
                continue;
            }
            if (target >= 11) {
                const bool breaks = d.breaks <= BREAK[target];
                if (breaks != (d.breaks <= BREAK[size_t(current)])) ++told_apart;
                ASSERT_EQ(a.result, breaks ? ES::Result::BREAK : ES::Result::FAIL_RESET)
                    << "seed " << seed << ", break draw " << d.breaks;
            } else {
                EXPECT_EQ(a.result, ES::Result::FAIL_DROP);
            }
        }
        // From +4 on the rows differ, and 400 draws fall between them.
        if (current >= 4) {
            EXPECT_GT(told_apart, 0);
        }
    }
}

// The panel's attempt from a stored level goes the same way: from +4 the attempt for +5 can fail.
TEST(EnhanceRows, FromPlusFourTheAttemptForPlusFiveCanFail) {
    int failed = 0;
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        const Draws d = draws_of(seed);
        const ES::Attempt a = ES::try_enhance_from(4, false);
        EXPECT_EQ(a.result == ES::Result::SUCCESS, d.success <= 0.95) << seed;
        if (a.result != ES::Result::SUCCESS) {
            ++failed;
            EXPECT_EQ(a.result, ES::Result::FAIL_DROP);
            EXPECT_EQ(a.new_level, 3);
        }
    }
    EXPECT_GT(failed, 5);
    EXPECT_LT(failed, 40);
}
