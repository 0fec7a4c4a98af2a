/*
 * Fits the shared gear panel to a placed weapon rack: the constructor makes one cell per slot, and
 * the overrides cast the generic object to PlacedWeaponRack and pass the request on to it. A
 * cell's key is the rack's slot index, so the two sides need no mapping.
 */
#include "src/scenes/ui/weapon_rack_panel/weapon_rack_panel.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/containers/container_handles.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/interactable/placed_weapon_rack/placed_weapon_rack.hpp"
#include "src/scenes/ui/weapon_rack_panel/weapon_rack_slot_cell.hpp"

QM_REGISTER_SCENE(WeaponRackPanel::SCENE_PATH, WeaponRackPanel)

WeaponRackPanel::WeaponRackPanel() : PlacedGearPanel("WeaponRackPanel", "武器架", GRID_COLUMNS) {
    for (int64_t index = 0; index < SLOT_COUNT; ++index) _add_cell(std::make_unique<WeaponRackSlotCell>(index));
}

Vector2 WeaponRackPanel::default_cell_size() const { return WeaponRackSlotCell::DEFAULT_CELL_SIZE; }

std::string WeaponRackPanel::chooser_title(int64_t key) const {
    // Keys count from 0 and the title from 1, so key 2 reads "第 3 格". Without a LocaleManager the
    // Chinese text is filled in untranslated.
    if (const auto* locale = autoload<LocaleManager>())
        return locale->translate_fmt("选择武器或工具（第 {0} 格）", {std::to_string(key + 1)});
    return TextFormat::fill("选择武器或工具（第 {0} 格）", {std::to_string(key + 1)});
}

// The slot key is ignored: every slot offers the same choice of items.
std::function<bool(const ItemData&)> WeaponRackPanel::chooser_filter(int64_t) const {
    return [](const ItemData& item) { return WeaponRackContainerHandle::is_rack_item(&item); };
}

bool WeaponRackPanel::accepts_object(Node* object) const { return dynamic_cast<PlacedWeaponRack*>(object) != nullptr; }

// An object that is not a rack gives null, the same result as a null object, because dynamic_cast
// yields null for both.
std::shared_ptr<ItemData> WeaponRackPanel::object_item_at(Node* object, int64_t key) const {
    auto* rack = dynamic_cast<PlacedWeaponRack*>(object);
    return rack ? rack->get_slot_item_at(key) : nullptr;
}

bool WeaponRackPanel::object_can_pick_up(Node* object) const {
    auto* rack = dynamic_cast<PlacedWeaponRack*>(object);
    return rack != nullptr && rack->can_pickup_placed_object();
}

std::string WeaponRackPanel::object_put_in(Node* object, int64_t key, InventoryData* backpack, int64_t slot_idx) const {
    auto* rack = dynamic_cast<PlacedWeaponRack*>(object);
    return rack ? rack->set_weapon_from_player_slot(key, backpack, slot_idx) : "";
}

std::string WeaponRackPanel::object_take_out(Node* object, int64_t key, InventoryData* backpack) const {
    auto* rack = dynamic_cast<PlacedWeaponRack*>(object);
    // Both pointers are checked before the rack is asked, so clear_weapon_to_inventory() gets a
    // real backpack.
    if (rack == nullptr || backpack == nullptr) return MSG_CANNOT_TAKE_OUT;
    return rack->clear_weapon_to_inventory(key, backpack);
}

std::string WeaponRackPanel::object_placed_id(Node* object) const {
    auto* rack = dynamic_cast<PlacedWeaponRack*>(object);
    return rack ? rack->placed_id : "";
}
