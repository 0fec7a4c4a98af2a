/*
 * Accepts an item as a common mineral when the mineral table knows its template path or, for an
 * item without one, its name.
 */
#include "src/components/inventory_component/inventory_data_material_only.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "src/resources/items/item_data.hpp"
#include "src/resources/items/material_economy.hpp"

bool InventoryDataMaterialOnly::is_common_mineral(const ItemData* item) {
    if (item == nullptr || item->get_class() == "ItemDataEyeToy") {
        return false;
    }
    // With a template path the table's answer is final; the name is not tried.
    if (!item->get_template_path().empty()) {
        return MineralEconomy::table().count(item->get_template_path()) != 0;
    }
    std::string lower = item->name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Compares the part after the last slash, so "Iron" matches a key ending in "/iron".
    for (const auto& [path, entry] : MineralEconomy::table()) {
        if (path.substr(path.rfind('/') + 1) == lower) {
            return true;
        }
    }
    return false;
}
