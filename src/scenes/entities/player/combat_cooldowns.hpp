#pragma once
// Weapon-skill and consumable cooldowns by key, as deadlines on the player manager's pause-aware game
// clock (milliseconds). All copies of one weapon template share a skill cooldown; consumables of one
// cooldown group, or equal copies of one item, share theirs. Keys live for one run and are never saved.

#include <cstdint>
#include <map>
#include <string>

class ItemDataConsumable;
class ItemDataTool;

class CombatCooldowns {
public:
    static std::string weapon_skill_lock_key(const ItemDataTool* tool_data);
    static std::string consumable_cooldown_key(const ItemDataConsumable* cons);
    // ceil(max(0, seconds) x 1000).
    static int64_t cooldown_msec(double seconds);

    void set_weapon_skill_deadline(const std::string& key, int64_t deadline_msec) {
        _weapon_skill_available_at_msec_by_key[key] = deadline_msec;
    }
    void set_consumable_deadline(const std::string& key, int64_t deadline_msec) {
        _consumable_available_at_msec_by_key[key] = deadline_msec;
    }
    // 0 (ready) for a key the map lacks.
    int64_t weapon_skill_deadline(const std::string& key) const;
    int64_t consumable_deadline(const std::string& key) const;
    bool has_consumable_key(const std::string& key) const {
        return _consumable_available_at_msec_by_key.count(key) != 0;
    }
    // max(0, (deadline - now) / 1000) seconds.
    static double remaining_sec(int64_t deadline_msec, int64_t now_msec);

    void reset() {
        _weapon_skill_available_at_msec_by_key.clear();
        _consumable_available_at_msec_by_key.clear();
    }

private:
    std::map<std::string, int64_t> _weapon_skill_available_at_msec_by_key;
    std::map<std::string, int64_t> _consumable_available_at_msec_by_key;
};
