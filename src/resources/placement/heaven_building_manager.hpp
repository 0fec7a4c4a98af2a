#pragma once
// HeavenBuildingManager: the global service (node "HeavenBuildingManager" under the root) that holds the
// rules of the three heaven defence buildings: one level per kind shared by every building of that kind
// (kept in the profile through the player manager), the coin price of the next level, the upgrade, and the
// stats each level gives. It keeps no state of its own: every query reads the profile afresh.
//
// Stats are a dictionary whose keys say what a kind has ("max_health"; the tower also "damage",
// "attack_range", "attack_cooldown"; the healing tower "heal_per_sec", "heal_range"). Levels above the
// maximum (only a hand-edited save holds one) continue the same formulas; every integer stat and price
// saturates at the 64-bit range.

#include <cstdint>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"

class PlayerManager;

class HeavenBuildingManager : public Node {
    QM_CLASS(HeavenBuildingManager, Node)
public:
    static constexpr const char* NODE_NAME = "HeavenBuildingManager";
    static constexpr const char* PLACEABLE_TOWER = "light_defense_tower";
    static constexpr const char* PLACEABLE_WALL = "light_stone_wall";
    static constexpr const char* PLACEABLE_HEALING_TOWER = "light_healing_tower";
    static constexpr int64_t MAX_LEVEL = 200;

    static constexpr int64_t BASE_TOWER_UPGRADE_COST = 800000;
    static constexpr int64_t BASE_WALL_UPGRADE_COST = 600000;
    static constexpr int64_t BASE_HEALING_TOWER_UPGRADE_COST = 1000000;

    static constexpr int64_t BASE_TOWER_HP = 120000;
    static constexpr double TOWER_HP_PER_LEVEL = 0.06;
    static constexpr int64_t BASE_TOWER_DAMAGE = 6000;
    static constexpr double DAMAGE_PER_LEVEL = 0.15;
    static constexpr double BASE_TOWER_RANGE = 360.0;
    static constexpr double RANGE_PER_LEVEL = (500.0 / 360.0 - 1.0) / double(MAX_LEVEL - 1);
    static constexpr double BASE_TOWER_COOLDOWN = 1.0;
    static constexpr double COOLDOWN_REDUCE_PER_LEVEL = 0.006;
    static constexpr double COOLDOWN_FLOOR = 0.4;
    static constexpr int64_t BASE_WALL_HP = 600000;
    static constexpr double WALL_HP_PER_LEVEL = 0.1;
    static constexpr int64_t BASE_HEALING_TOWER_HP = 80000;
    static constexpr double HEALING_TOWER_HP_PER_LEVEL = 0.06;
    static constexpr int64_t BASE_HEAL_PER_SEC = 600;
    static constexpr double HEAL_PER_LEVEL = 0.15;
    static constexpr double BASE_HEAL_RANGE = 100.0;
    static constexpr double MAX_HEAL_RANGE = 300.0;

    // (placeable id, new level), after each successful upgrade.
    Signal<const std::string&, int64_t> building_level_changed;

    HeavenBuildingManager();

    static bool is_building_kind(const std::string& placeable_id);
    // The stored level (at least 1); 1 for any other id and without the player manager.
    int64_t get_level(const std::string& placeable_id) const;
    bool is_max_level(const std::string& placeable_id) const { return get_level(placeable_id) >= MAX_LEVEL; }
    // base x max(1, level), saturating; the wall's base serves any other id.
    static int64_t get_upgrade_cost(const std::string& placeable_id, int64_t current_level);
    bool can_upgrade(const std::string& placeable_id) const;
    // Buys the next level: refuses (nothing spent) without the player manager, for an id outside the
    // three kinds, at the maximum level or with too few coins.
    bool upgrade(const std::string& placeable_id);
    static Json get_building_stats(const std::string& placeable_id, int64_t level);

private:
    PlayerManager* _pm() const;
};
