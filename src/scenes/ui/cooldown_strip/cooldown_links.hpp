#pragma once
// What the cooldown strip reads of the player body, the wielded tool and the armour affix service.

#include <string>

#include "engine/core/json.hpp"

// The player body's roll reload: seconds until the next roll is ready.
class RollReloadTimerSource {
public:
    virtual ~RollReloadTimerSource() = default;
    virtual double get_roll_reload_timer() const = 0;
};

// A wielded tool scene with a weapon skill.
class ToolSkillCooldownSource {
public:
    virtual ~ToolSkillCooldownSource() = default;
    virtual bool has_skill_cooldown() const { return true; }
    virtual double get_skill_cooldown() const = 0;
};

// The armour affix service (node "EquipAffixEffects"): the recharges it shows, each a dictionary with
// "affix_id", "remaining_sec", "total_sec" and "icon" (a texture path), valid until the next call, and an
// affix's skill name.
class EquipAffixCooldownSource {
public:
    static constexpr const char* NODE_NAME = "EquipAffixEffects";
    virtual ~EquipAffixCooldownSource() = default;
    virtual const Json& get_cooldown_display_entries() const = 0;
    virtual std::string get_skill_display_name(const std::string& affix_id) const = 0;
};
