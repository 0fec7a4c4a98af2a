#pragma once
// The player's permanent upgrades, kept in the profile: flat attack (at most
// DALI_PILL_PERMANENT_ATTACK_MAX), attack bonus and percent, flat and percent maximum health, the
// scarecrow's maximum health and the warehouse slots earned by advert milestones. Each reads as a value
// of its range whatever the profile holds. An add with `save_now` goes out as a patch; without it the
// value is only set in the live profile, read back at once, and written with the next write of any kind.

#include <cstdint>

#include "src/resources/save/profile_keys.hpp"

class ItemDataConsumable;
class PlayerProfileAccess;

class PermanentUpgrades {
public:
    static constexpr int64_t DALI_PILL_PERMANENT_ATTACK_MAX = ProfileKeys::DALI_PILL_PERMANENT_ATTACK_MAX;

    explicit PermanentUpgrades(PlayerProfileAccess& access) : _access(access) {}

    int64_t get_permanent_attack_flat();
    double get_permanent_attack_bonus();
    double get_permanent_attack_total();
    double get_permanent_attack_percent();
    double get_permanent_attack_percent_bonus();
    int64_t get_permanent_max_health_flat();
    double get_permanent_max_health_percent();
    double get_permanent_max_health_multiplier();
    bool can_add_permanent_attack_flat(int64_t amount = 1);
    // A food that gives flat attack while the cap is reached.
    bool is_permanent_attack_food_blocked_at_cap(const ItemDataConsumable* cons);
    bool add_permanent_attack_flat(int64_t amount, bool save_now = true);
    bool add_permanent_attack_bonus(double amount, bool save_now = true);
    bool add_permanent_max_health_flat(int64_t amount, bool save_now = true);
    // Nothing to add (not positive, not finite) answers true and stores nothing.
    bool add_permanent_attack_percent(double amount, bool save_now = true);
    bool add_permanent_max_health_percent(double amount, bool save_now = true);
    static int64_t clamp_permanent_attack_flat(int64_t value);
    int64_t get_scarecrow_max_hp();
    bool set_scarecrow_max_hp(int64_t value);
    int64_t get_ad_milestone_warehouse_bonus();
    bool add_ad_milestone_warehouse_bonus(int64_t amount, bool save_now = true);

private:
    bool _add_float(const char* key, double amount, bool save_now);
    bool _set_int(const char* key, int64_t value, bool save_now);

    PlayerProfileAccess& _access;
};
