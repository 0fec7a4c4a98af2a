#pragma once
// RaidTargetProfile: the record a player clone is built from (a lord's packaged save condensed into a
// weapon, the worn slots and the combat numbers of `defender_stats`). The challenge service keeps its own
// copy; every summon gets its own copy too. The weapon item is shared between a profile and its copies.

#include <memory>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/math.hpp"

class ItemDataTool;

struct RaidTargetProfile {
    std::string target_id;
    std::string display_name = "岛主";
    int difficulty = 1;
    std::string player_save_id;
    std::shared_ptr<ItemDataTool> defender_weapon;
    Json defender_equip_slots = Json::array();
    Json defender_stats = Json::object();
    Vector2 defender_spawn_offset{40.0f, 0.0f};

    // A new record with every field copied: the slots and the stats are deep copies, the weapon the same item.
    std::shared_ptr<RaidTargetProfile> duplicate_profile() const { return std::make_shared<RaidTargetProfile>(*this); }
};

using RaidTargetProfileRef = std::shared_ptr<RaidTargetProfile>;
