// The parts of the armour affix catalog that look at what is worn and at packaged icons.
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_services.hpp"

// The comparison is by text, since a string_view is matched against a C string. The first matching
// id settles the answer, so a missing file ends the search as well.
std::string EquipAffix::get_skill_display_icon_path(std::string_view affix_id) {
    for (const auto& [id, path] : SKILL_DISPLAY_ICON_PATHS)
        if (affix_id == id) return TextureLoader::exists(path) ? std::string(path) : std::string();
    return "";
}

// Goes through the path lookup, so the existence check has already passed before load is called
// and an empty path never reaches it.
Ref<Texture2D> EquipAffix::get_skill_display_icon(std::string_view affix_id) {
    const std::string path = get_skill_display_icon_path(affix_id);
    return path.empty() ? nullptr : TextureLoader::load(path);
}

int64_t EquipAffix::sum_equipped_max_health_bonus(const PlayerInventoryHolder* player) {
    if (player == nullptr) return 0;
    std::shared_ptr<InventoryDataEquip> equip = player->get_equip_inventory_data();
    if (!equip) return 0;
    // Must run before the loop, since it may change the slot list being walked.
    equip->ensure_slot_count();
    int64_t total = 0;
    for (const auto& slot : equip->slot_datas) {
        if (!slot || !slot->has_item()) continue;
        std::shared_ptr<ItemDataEquip> piece = ItemDisplay::resolve_equip(slot->get_item_data());
        // Each piece is scaled by its own power before it is added, so two pieces with the same
        // affix both count.
        if (piece) total += get_max_health_bonus(piece->affix_id, piece->affix_power_mult);
    }
    return total;
}
