/*
 * Builds string keys for weapon skills and consumables and does the time arithmetic on their
 * deadlines. A caller makes a key, turns a cooldown into whole milliseconds, adds it to the
 * current game time and stores the sum under that key; later it reads the deadline back and asks
 * for the seconds left. The two maps are separate, so equal keys in them never clash.
 */
#include "src/scenes/entities/player/combat_cooldowns.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "src/resources/items/consumables/item_data_consumable_buff.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"

// The first non-empty source wins, from the shared template down to the bare name, so copies made
// from one template get one key. A null tool gives an empty key.
std::string CombatCooldowns::weapon_skill_lock_key(const ItemDataTool* tool_data) {
    if (tool_data == nullptr) return "";
    if (!tool_data->template_item_path.empty()) return tool_data->template_item_path;
    if (!tool_data->tool_scene_path.empty()) return tool_data->tool_scene_path;
    if (!tool_data->get_source_path().empty()) return tool_data->get_source_path();
    if (!tool_data->name.empty()) return "weapon_tool|" + tool_data->name;
    // A nameless run-time tool: its own object, for this run.
    return "tool_" + std::to_string(reinterpret_cast<uintptr_t>(tool_data));
}

std::string CombatCooldowns::consumable_cooldown_key(const ItemDataConsumable* cons) {
    if (cons == nullptr) return "";
    if (auto* buff = dynamic_cast<const ItemDataConsumableBuff*>(cons);
        buff != nullptr && !buff->cooldown_group.empty()) {
        return "consumable_cd|" + buff->cooldown_group;
    }
    if (!cons->get_source_path().empty()) return cons->get_source_path();
    char cooldown[64];
    // Four fixed decimals keep tiny float differences from splitting equal items: 1.5 and
    // 1.50000001 both give "1.5000".
    std::snprintf(cooldown, sizeof(cooldown), "%.4f", std::round(cons->use_cooldown_sec * 10000.0) / 10000.0);
    return cons->get_class() + "|" + cons->name + "|" + std::to_string(cons->heal_value) + "|" + cooldown;
}

int64_t CombatCooldowns::cooldown_msec(double seconds) {
    if (!(seconds > 0.0)) return 0;
    // Work in whole ten-thousandths first, so 1.2345 s gives 1235 ms and not 1235.0000001 -> 1236.
    const double ms = std::round(seconds * 1e7) / 1e4;
    // The cap keeps a huge or infinite cooldown inside int64_t, where the cast would otherwise be
    // undefined.
    return int64_t(std::ceil(std::min(ms, 9.0e15)));
}

int64_t CombatCooldowns::weapon_skill_deadline(const std::string& key) const {
    auto it = _weapon_skill_available_at_msec_by_key.find(key);
    return it == _weapon_skill_available_at_msec_by_key.end() ? 0 : it->second;
}

int64_t CombatCooldowns::consumable_deadline(const std::string& key) const {
    auto it = _consumable_available_at_msec_by_key.find(key);
    return it == _consumable_available_at_msec_by_key.end() ? 0 : it->second;
}

// A deadline of 5000 at time 3500 gives 1.5 s; a passed one gives 0.
double CombatCooldowns::remaining_sec(int64_t deadline_msec, int64_t now_msec) {
    return std::max(0.0, double(deadline_msec - now_msec) / 1000.0);
}
