#pragma once
// The festival event's counters, kept in the profile: the two one-time expansions (backpack and
// warehouse) and the three limited exchanges, each read within 0..its cap and raised by one at a time.

#include <cstdint>

class PlayerProfileAccess;

class FestivalCounters {
public:
    static constexpr int64_t DUANWU_LIMITED_EXCHANGE_MAX = 256;
    static constexpr int64_t DUANWU_DALI_PILL_EXCHANGE_MAX = 10;

    explicit FestivalCounters(PlayerProfileAccess& access) : _access(access) {}

    bool is_duanwu_backpack_expand_redeemed();
    bool is_duanwu_warehouse_expand_redeemed();
    void mark_duanwu_backpack_expand_redeemed();
    void mark_duanwu_warehouse_expand_redeemed();
    int64_t get_duanwu_pet_food_exchange_count();
    int64_t get_duanwu_diamond_exchange_count();
    int64_t get_duanwu_dali_pill_exchange_count();
    bool can_duanwu_exchange_pet_food();
    bool can_duanwu_exchange_diamond();
    bool can_duanwu_exchange_dali_pill();
    // False, storing nothing, once the count stands at its cap.
    bool increment_duanwu_pet_food_exchange_count();
    bool increment_duanwu_diamond_exchange_count();
    bool increment_duanwu_dali_pill_exchange_count();

private:
    bool _increment(const char* key, int64_t cap);

    PlayerProfileAccess& _access;
};
