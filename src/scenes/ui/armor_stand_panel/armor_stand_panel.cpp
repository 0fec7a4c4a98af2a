/*
 * Adapts the shared gear panel to a placed armour stand by filling in its hooks. One number, the
 * slot kind, is a cell's key, picks its title, filters the chooser and addresses the stand's slot.
 * Hooks that receive an object cast it themselves and have an answer ready for null or another
 * type.
 */
#include "src/scenes/ui/armor_stand_panel/armor_stand_panel.hpp"

#include "engine/scene/scene_registry.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/interactable/placed_armor_stand/placed_armor_stand.hpp"
#include "src/scenes/ui/armor_stand_panel/armor_stand_slot_cell.hpp"

QM_REGISTER_SCENE(ArmorStandPanel::SCENE_PATH, ArmorStandPanel)

ArmorStandPanel::ArmorStandPanel() : PlacedGearPanel("ArmorStandPanel", "盔甲架", GRID_COLUMNS) {
    // The kinds must agree with the indices of InventoryDataEquip::slot_index_for_item(), which
    // chooser_filter() compares with the key.
    for (int64_t kind = 0; kind < SLOT_COUNT; ++kind) _add_cell(std::make_unique<ArmorStandSlotCell>(kind));
}

Vector2 ArmorStandPanel::default_cell_size() const { return ArmorStandSlotCell::DEFAULT_CELL_SIZE; }

std::string ArmorStandPanel::chooser_title(int64_t key) const {
    // The lower bound is tested before the cast, since a negative key would turn into a huge
    // index. Key 0 gives the helmet title; a key outside the table gets the general word for
    // equipment.
    const char* slot = key >= 0 && key < int64_t(SLOT_TITLES.size()) ? SLOT_TITLES[size_t(key)] : "装备";
    return TextFormat::fill(LocaleManager::tr("选择%s"), {LocaleManager::tr(slot)});
}

std::function<bool(const ItemData&)> ArmorStandPanel::chooser_filter(int64_t key) const {
    // The key is captured by value because the filter outlives this call.
    return [key](const ItemData& item) { return InventoryDataEquip::slot_index_for_item(&item) == key; };
}

bool ArmorStandPanel::accepts_object(Node* object) const { return dynamic_cast<PlacedArmorStand*>(object) != nullptr; }

// Null when the object is not an armour stand.
std::shared_ptr<ItemData> ArmorStandPanel::object_item_at(Node* object, int64_t key) const {
    auto* stand = dynamic_cast<PlacedArmorStand*>(object);
    return stand ? stand->get_slot_item_at(key) : nullptr;
}

bool ArmorStandPanel::object_can_pick_up(Node* object) const {
    auto* stand = dynamic_cast<PlacedArmorStand*>(object);
    return stand != nullptr && stand->can_pickup_placed_object();
}

std::string ArmorStandPanel::object_put_in(Node* object, int64_t key, InventoryData* backpack, int64_t slot_idx) const {
    auto* stand = dynamic_cast<PlacedArmorStand*>(object);
    return stand ? stand->set_equip_from_player_slot(key, backpack, slot_idx) : "";
}

std::string ArmorStandPanel::object_take_out(Node* object, int64_t key, InventoryData* backpack) const {
    auto* stand = dynamic_cast<PlacedArmorStand*>(object);
    // Without a stand or a backpack to receive the item, the fixed message is the answer and the
    // stand is not touched; otherwise the stand's own reply is passed on.
    if (stand == nullptr || backpack == nullptr) return MSG_CANNOT_TAKE_OUT;
    return stand->clear_equip_to_inventory(key, backpack);
}

std::string ArmorStandPanel::object_placed_id(Node* object) const {
    auto* stand = dynamic_cast<PlacedArmorStand*>(object);
    return stand ? stand->placed_id : "";
}
