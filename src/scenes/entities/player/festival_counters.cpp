/*
 * Reads and writes the event's flags and counts through the profile access object and keeps no
 * copy of its own, so each query asks the profile again. The can_ methods compare a count with its
 * cap and change nothing. The increment methods all go through _increment, which repeats that
 * comparison itself, so a caller need not ask first.
 */
#include "src/scenes/entities/player/festival_counters.hpp"

#include "src/resources/save/profile_keys.hpp"
#include "src/scenes/entities/player/player_profile_access.hpp"

namespace {
using K = ProfileKeys;
} // namespace

bool FestivalCounters::is_duanwu_backpack_expand_redeemed() { return _access.flag(K::DUANWU_BACKPACK_EXPAND, false); }

bool FestivalCounters::is_duanwu_warehouse_expand_redeemed() { return _access.flag(K::DUANWU_WAREHOUSE_EXPAND, false); }

// Stores only the flag; the expansion itself is not applied here. Marking again writes the same
// value.
void FestivalCounters::mark_duanwu_backpack_expand_redeemed() {
    _access.store_patch(Json{{K::DUANWU_BACKPACK_EXPAND, true}});
}

void FestivalCounters::mark_duanwu_warehouse_expand_redeemed() {
    _access.store_patch(Json{{K::DUANWU_WAREHOUSE_EXPAND, true}});
}

int64_t FestivalCounters::get_duanwu_pet_food_exchange_count() {
    return _access.clamped_int(K::DUANWU_PET_FOOD_COUNT, 0, DUANWU_LIMITED_EXCHANGE_MAX, 0);
}

int64_t FestivalCounters::get_duanwu_diamond_exchange_count() {
    return _access.clamped_int(K::DUANWU_DIAMOND_COUNT, 0, DUANWU_LIMITED_EXCHANGE_MAX, 0);
}

int64_t FestivalCounters::get_duanwu_dali_pill_exchange_count() {
    return _access.clamped_int(K::DUANWU_DALI_PILL_COUNT, 0, DUANWU_DALI_PILL_EXCHANGE_MAX, 0);
}

bool FestivalCounters::can_duanwu_exchange_pet_food() {
    return get_duanwu_pet_food_exchange_count() < DUANWU_LIMITED_EXCHANGE_MAX;
}

bool FestivalCounters::can_duanwu_exchange_diamond() {
    return get_duanwu_diamond_exchange_count() < DUANWU_LIMITED_EXCHANGE_MAX;
}

bool FestivalCounters::can_duanwu_exchange_dali_pill() {
    return get_duanwu_dali_pill_exchange_count() < DUANWU_DALI_PILL_EXCHANGE_MAX;
}

// Reads, tests and stores in one step, and returns true only after the store call. With a cap of
// 10, a count of 9 becomes 10 and gives true; the next call finds 10 and gives false. Because the
// test comes before the addition, the stored value never exceeds the cap.
bool FestivalCounters::_increment(const char* key, int64_t cap) {
    const int64_t count = _access.clamped_int(key, 0, cap, 0);
    if (count >= cap) return false;
    _access.store_patch(Json{{key, count + 1}});
    return true;
}

bool FestivalCounters::increment_duanwu_pet_food_exchange_count() {
    return _increment(K::DUANWU_PET_FOOD_COUNT, DUANWU_LIMITED_EXCHANGE_MAX);
}

bool FestivalCounters::increment_duanwu_diamond_exchange_count() {
    return _increment(K::DUANWU_DIAMOND_COUNT, DUANWU_LIMITED_EXCHANGE_MAX);
}

bool FestivalCounters::increment_duanwu_dali_pill_exchange_count() {
    return _increment(K::DUANWU_DALI_PILL_COUNT, DUANWU_DALI_PILL_EXCHANGE_MAX);
}
