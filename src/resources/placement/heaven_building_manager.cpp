/*
 * Prices, buys and evaluates levels for the three heaven buildings, while the player manager keeps
 * the coins and the levels. An upgrade reads the stored level, spends that level's price, stores
 * the next level and then announces it. Prices and stats depend on kind and level alone, so they
 * can be asked for any level without touching the profile.
 */
#include "src/resources/placement/heaven_building_manager.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/autoload.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {
constexpr int64_t INT64_TOP = std::numeric_limits<int64_t>::max();

// The nearest integer (halves away from zero), held inside the 64-bit range.
int64_t saturating_round(double value) {
    // The negated test also catches NaN, which fails every ordered comparison and so gives the top
    // value. The limit sits just under 2^63 (about 9.22e18), because casting an out-of-range
    // double to an integer is undefined.
    if (!(value < 9.2e18)) return INT64_TOP;
    if (value < -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::round(value));
}

int64_t saturating_mul(int64_t a, int64_t b) {
    if (a <= 0 || b <= 0) return a * b;
    // Dividing first detects the overflow without causing it; b is above 0 here.
    return a > INT64_TOP / b ? INT64_TOP : a * b;
}
} // namespace

HeavenBuildingManager::HeavenBuildingManager() { set_name(NODE_NAME); }

PlayerManager* HeavenBuildingManager::_pm() const { return autoload<PlayerManager>(); }

bool HeavenBuildingManager::is_building_kind(const std::string& id) {
    return id == PLACEABLE_TOWER || id == PLACEABLE_WALL || id == PLACEABLE_HEALING_TOWER;
}

int64_t HeavenBuildingManager::get_level(const std::string& id) const {
    PlayerManager* pm = _pm();
    if (pm == nullptr) return 1;
    int64_t level = 1;
    if (id == PLACEABLE_TOWER)
        level = pm->get_heaven_tower_level();
    else if (id == PLACEABLE_WALL)
        level = pm->get_heaven_wall_level();
    else if (id == PLACEABLE_HEALING_TOWER)
        level = pm->get_heaven_healing_tower_level();
    return std::max<int64_t>(1, level);
}

int64_t HeavenBuildingManager::get_upgrade_cost(const std::string& id, int64_t current_level) {
    int64_t base = BASE_WALL_UPGRADE_COST;
    if (id == PLACEABLE_TOWER) base = BASE_TOWER_UPGRADE_COST;
    if (id == PLACEABLE_HEALING_TOWER) base = BASE_HEALING_TOWER_UPGRADE_COST;
    return saturating_mul(base, std::max<int64_t>(1, current_level));
}

bool HeavenBuildingManager::can_upgrade(const std::string& id) const {
    PlayerManager* pm = _pm();
    if (pm == nullptr) return false;
    const int64_t level = get_level(id);
    if (level >= MAX_LEVEL) return false;
    return pm->get_coins() >= get_upgrade_cost(id, level);
}

bool HeavenBuildingManager::upgrade(const std::string& id) {
    PlayerManager* pm = _pm();
    // An unknown kind has no level to store: refuse before anything is spent.
    if (pm == nullptr || !is_building_kind(id)) return false;
    const int64_t level = get_level(id);
    if (level >= MAX_LEVEL) return false;
    // The price is that of the level held now: leaving tower level 3 costs 800000 x 3 = 2400000.
    // No level is stored unless the coins were spent.
    if (!pm->try_spend_coins(get_upgrade_cost(id, level))) return false;
    const int64_t next = level + 1;
    if (id == PLACEABLE_TOWER)
        pm->set_heaven_tower_level(next);
    else if (id == PLACEABLE_WALL)
        pm->set_heaven_wall_level(next);
    else
        pm->set_heaven_healing_tower_level(next);
    // Emitted last, so listeners run after the new level was handed to the player manager.
    building_level_changed.emit(id, next);
    return true;
}

Json HeavenBuildingManager::get_building_stats(const std::string& id, int64_t level) {
    // k counts the steps above level 1, so level 1 gives the base values. Tower level 11 has k =
    // 10 and 120000 x 1.6 = 192000 health.
    const double k = static_cast<double>(std::max<int64_t>(1, level) - 1);
    // nlohmann keeps keys sorted, so the order of insertion here is only for the reader.
    Json stats = Json::object();
    if (id == PLACEABLE_TOWER) {
        stats["max_health"] = saturating_round(double(BASE_TOWER_HP) * (1.0 + TOWER_HP_PER_LEVEL * k));
        stats["damage"] = saturating_round(double(BASE_TOWER_DAMAGE) * (1.0 + DAMAGE_PER_LEVEL * k));
        stats["attack_range"] = saturating_round(BASE_TOWER_RANGE * (1.0 + RANGE_PER_LEVEL * k));
        // The cooldown meets its 0.4 floor at k = 100, which is level 101; later levels gain no
        // more speed.
        const double cooldown = std::max(COOLDOWN_FLOOR, BASE_TOWER_COOLDOWN * (1.0 - COOLDOWN_REDUCE_PER_LEVEL * k));
        // Snapped to the 0.01 grid, a half going up (a tiny allowance absorbs the binary error).
        stats["attack_cooldown"] = std::floor(cooldown * 100.0 + 0.5 + 1e-9) / 100.0;
    } else if (id == PLACEABLE_WALL) {
        stats["max_health"] = saturating_round(double(BASE_WALL_HP) * (1.0 + WALL_HP_PER_LEVEL * k));
    } else if (id == PLACEABLE_HEALING_TOWER) {
        stats["max_health"] = saturating_round(double(BASE_HEALING_TOWER_HP) * (1.0 + HEALING_TOWER_HP_PER_LEVEL * k));
        stats["heal_per_sec"] = saturating_round(double(BASE_HEAL_PER_SEC) * (1.0 + HEAL_PER_LEVEL * k));
        // The divisor 199 is MAX_LEVEL - 1, so level 200 lands on MAX_HEAL_RANGE.
        stats["heal_range"] = saturating_round(BASE_HEAL_RANGE + (MAX_HEAL_RANGE - BASE_HEAL_RANGE) * k / 199.0);
    }
    return stats;
}
