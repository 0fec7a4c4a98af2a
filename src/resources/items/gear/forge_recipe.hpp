#pragma once

#include <string>

// A forge recipe as the affix rules read it: its id ("w_" and the weapon's key for weapon recipes),
// the path of the base item it forges and whether it makes a weapon.
struct ForgeRecipe {
    std::string id;
    std::string base_item_path;
    bool is_weapon = false;
};
