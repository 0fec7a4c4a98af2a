/*
 * Reads and raises the permanent bonuses through the shared profile access object, holding no copy
 * of its own. Each add reads the current value through a range-limited getter, adds to it and
 * hands the sum to one of two private setters, which either merge it for a save or only set it in
 * the live profile. Because the read is limited first, a stored value out of range is put right by
 * the next add and not carried on.
 */
#include "src/scenes/entities/player/permanent_upgrades.hpp"

#include <algorithm>
#include <cmath>

#include "src/resources/items/consumables/item_data_food.hpp"
#include "src/scenes/entities/player/player_profile_access.hpp"

namespace {
using K = ProfileKeys;
using Access = PlayerProfileAccess;
} // namespace

int64_t PermanentUpgrades::clamp_permanent_attack_flat(int64_t value) {
    return std::clamp<int64_t>(value, 0, DALI_PILL_PERMANENT_ATTACK_MAX);
}

// The wide bounds let the stored number through almost untouched; the cap is then applied by the
// shared clamp, so it has a single home.
int64_t PermanentUpgrades::get_permanent_attack_flat() {
    return clamp_permanent_attack_flat(_access.clamped_int(K::PERMANENT_ATTACK_FLAT, INT64_MIN / 2, INT64_MAX / 2, 0));
}

double PermanentUpgrades::get_permanent_attack_bonus() {
    return _access.floor_float(K::PERMANENT_ATTACK_BONUS, 0.0, 0.0);
}

// Adds the capped whole-number part and the uncapped bonus. The percent is left out and has to be
// applied separately.
double PermanentUpgrades::get_permanent_attack_total() {
    return double(get_permanent_attack_flat()) + get_permanent_attack_bonus();
}

double PermanentUpgrades::get_permanent_attack_percent() {
    return _access.floor_float(K::PERMANENT_ATTACK_PERCENT, 0.0, 0.0);
}

// Turns percent points into a fraction: a stored 25 gives 0.25.
double PermanentUpgrades::get_permanent_attack_percent_bonus() { return get_permanent_attack_percent() / 100.0; }

int64_t PermanentUpgrades::get_permanent_max_health_flat() {
    return _access.clamped_int(K::PERMANENT_MAX_HEALTH_FLAT, 0, Access::INT_MAXISH, 0);
}

double PermanentUpgrades::get_permanent_max_health_percent() {
    return _access.floor_float(K::PERMANENT_MAX_HEALTH_PERCENT, 0.0, 0.0);
}

// A factor to multiply by, so no upgrade gives 1.0 and a stored 20 gives 1.2.
double PermanentUpgrades::get_permanent_max_health_multiplier() {
    return 1.0 + get_permanent_max_health_percent() / 100.0;
}

// Asks whether there is room at all, not whether the whole amount fits. One point below the cap,
// an amount of 5 is still accepted, and the add then cuts it to 1.
bool PermanentUpgrades::can_add_permanent_attack_flat(int64_t amount) {
    return amount > 0 && get_permanent_attack_flat() < DALI_PILL_PERMANENT_ATTACK_MAX;
}

// A null item or one that is not food fails the cast and is not blocked. Food without flat attack
// is not blocked either, so its other effects stay available at the cap.
bool PermanentUpgrades::is_permanent_attack_food_blocked_at_cap(const ItemDataConsumable* cons) {
    auto* food = dynamic_cast<const ItemDataFood*>(cons);
    return food != nullptr && food->permanent_attack_flat > 0 &&
           !can_add_permanent_attack_flat(food->permanent_attack_flat);
}

// With save_now the answer is that of the merge; without it the value is set in memory, which
// always answers true.
bool PermanentUpgrades::_set_int(const char* key, int64_t value, bool save_now) {
    if (save_now) return _access.merge_profile_and_save(Json{{key, value}}, false);
    _access.profile_data()[key] = value;
    return true;
}

bool PermanentUpgrades::add_permanent_attack_flat(int64_t amount, bool save_now) {
    if (amount <= 0) return false;
    const int64_t current = get_permanent_attack_flat();
    if (current >= DALI_PILL_PERMANENT_ATTACK_MAX) return false;
    // The part above the cap is dropped: 3 below it, an amount of 5 adds 3 and the call still
    // counts as an add.
    return _set_int(K::PERMANENT_ATTACK_FLAT, std::min(current + amount, DALI_PILL_PERMANENT_ATTACK_MAX), save_now);
}

// Callers have already refused amounts that are not positive or not finite, so the sum can only
// rise. A negative stored value counts as 0: a stored -4 plus 2.5 gives 2.5.
bool PermanentUpgrades::_add_float(const char* key, double amount, bool save_now) {
    const double next = _access.floor_float(key, 0.0, 0.0) + amount;
    if (save_now) return _access.merge_profile_and_save(Json{{key, next}}, false);
    _access.profile_data()[key] = next;
    return true;
}

bool PermanentUpgrades::add_permanent_attack_bonus(double amount, bool save_now) {
    // The negated comparison also refuses NaN. Unlike the percent adds, this one answers false
    // when there is nothing to add.
    if (!(amount > 0.0) || !std::isfinite(amount)) return false;
    return _add_float(K::PERMANENT_ATTACK_BONUS, amount, save_now);
}

bool PermanentUpgrades::add_permanent_max_health_flat(int64_t amount, bool save_now) {
    if (amount <= 0) return false;
    return _set_int(K::PERMANENT_MAX_HEALTH_FLAT, get_permanent_max_health_flat() + amount, save_now);
}

bool PermanentUpgrades::add_permanent_attack_percent(double amount, bool save_now) {
    if (!(amount > 0.0) || !std::isfinite(amount)) return true;
    return _add_float(K::PERMANENT_ATTACK_PERCENT, amount, save_now);
}

bool PermanentUpgrades::add_permanent_max_health_percent(double amount, bool save_now) {
    if (!(amount > 0.0) || !std::isfinite(amount)) return true;
    return _add_float(K::PERMANENT_MAX_HEALTH_PERCENT, amount, save_now);
}

int64_t PermanentUpgrades::get_scarecrow_max_hp() {
    return _access.clamped_int(K::SCARECROW_MAX_HP, 0, Access::INT_MAXISH, 0);
}

bool PermanentUpgrades::set_scarecrow_max_hp(int64_t value) {
    return _access.merge_profile_and_save(Json{{K::SCARECROW_MAX_HP, std::max<int64_t>(0, value)}}, false);
}

int64_t PermanentUpgrades::get_ad_milestone_warehouse_bonus() {
    return _access.clamped_int(K::AD_MILESTONE_WAREHOUSE_BONUS, 0, Access::INT_MAXISH, 0);
}

bool PermanentUpgrades::add_ad_milestone_warehouse_bonus(int64_t amount, bool save_now) {
    // Nothing to add counts as done, so a milestone without slots is not reported as a failed
    // save.
    if (amount <= 0) return true;
    return _set_int(K::AD_MILESTONE_WAREHOUSE_BONUS, get_ad_milestone_warehouse_bonus() + amount, save_now);
}
