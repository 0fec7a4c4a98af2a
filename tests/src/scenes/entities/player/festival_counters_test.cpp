// FestivalCounters: the festival event's one-time expansions and limited exchanges.
#include <gtest/gtest.h>

#include "memory_profile_access.hpp"
#include "player_test_support.hpp"
#include "src/scenes/entities/player/festival_counters.hpp"

using namespace player_test;
using K = ProfileKeys;

namespace {

class Festival : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        start(false);
    }
    Json profile() { return store->get_profile(); }
};

} // namespace

TEST_F(Festival, CountersStopAtTheirCaps) {
    // Starting one below the cap of 10 lets the first increment succeed and the second be refused.
    store->get_profile_mutable()[K::DUANWU_DALI_PILL_COUNT] = 9;
    EXPECT_TRUE(manager->increment_duanwu_dali_pill_exchange_count());
    EXPECT_FALSE(manager->increment_duanwu_dali_pill_exchange_count());
    EXPECT_FALSE(manager->can_duanwu_exchange_dali_pill());
    // A saved count above the cap reads as the cap, 256, and cannot rise further.
    store->get_profile_mutable()[K::DUANWU_PET_FOOD_COUNT] = 300;
    EXPECT_EQ(manager->get_duanwu_pet_food_exchange_count(), 256);
    EXPECT_FALSE(manager->increment_duanwu_pet_food_exchange_count());
}

// Runs the counters on an in-memory profile, without the player world, so each write can be
// counted.
TEST(FestivalCountersAlone, EachCounterReadsInRangeAndRisesByOne) {
    struct Case {
        const char* key;
        Json saved;
        int64_t reads;
        bool rises;
    };
    // Traced through the checks below: 9.7 reads as 9 and rises to 10, 1e300 reads as the cap 10
    // and stays there, while -9, text and null all read as 0 and rise to 1.
    const Case cases[] = {
        {K::DUANWU_PET_FOOD_COUNT, 255, 255, true},    {K::DUANWU_PET_FOOD_COUNT, 256, 256, false},
        {K::DUANWU_DIAMOND_COUNT, -9, 0, true},        {K::DUANWU_DIAMOND_COUNT, "12", 0, true},
        {K::DUANWU_DALI_PILL_COUNT, 9.7, 9, true},     {K::DUANWU_DALI_PILL_COUNT, 1e300, 10, false},
        {K::DUANWU_DALI_PILL_COUNT, nullptr, 0, true},
    };
    for (const Case& c : cases) {
        // A fresh profile for each case keeps the patch count from carrying over.
        MemoryProfileAccess access;
        FestivalCounters festival(access);
        access.profile[c.key] = c.saved;
        // Held as a std::string so that the comparisons below compare text, not pointer addresses.
        const std::string key = c.key;
        auto count = [&] {
            return key == K::DUANWU_PET_FOOD_COUNT  ? festival.get_duanwu_pet_food_exchange_count()
                   : key == K::DUANWU_DIAMOND_COUNT ? festival.get_duanwu_diamond_exchange_count()
                                                    : festival.get_duanwu_dali_pill_exchange_count();
        };
        auto increment = [&] {
            return key == K::DUANWU_PET_FOOD_COUNT  ? festival.increment_duanwu_pet_food_exchange_count()
                   : key == K::DUANWU_DIAMOND_COUNT ? festival.increment_duanwu_diamond_exchange_count()
                                                    : festival.increment_duanwu_dali_pill_exchange_count();
        };
        EXPECT_EQ(count(), c.reads) << c.key << " " << c.saved;
        EXPECT_EQ(increment(), c.rises) << c.key << " " << c.saved;
        // Reading again after the increment shows that a refused one leaves the count unchanged.
        EXPECT_EQ(count(), c.rises ? c.reads + 1 : c.reads) << c.key << " " << c.saved;
        // A successful increment writes exactly one patch; a refused one writes none.
        EXPECT_EQ(access.patches.size(), c.rises ? 1u : 0u) << c.key << " " << c.saved;
    }
    MemoryProfileAccess access;
    FestivalCounters festival(access);
    // Text in place of a flag does not count as redeemed, and marking replaces it with a value
    // that does.
    access.profile[K::DUANWU_WAREHOUSE_EXPAND] = "yes";
    EXPECT_FALSE(festival.is_duanwu_warehouse_expand_redeemed());
    festival.mark_duanwu_warehouse_expand_redeemed();
    EXPECT_TRUE(festival.is_duanwu_warehouse_expand_redeemed());
    // The two expansions are tracked apart: redeeming the warehouse one leaves the backpack one
    // open.
    EXPECT_FALSE(festival.is_duanwu_backpack_expand_redeemed());
}
