/*
 * Fills a full-rect control with inventory widgets over sample items, picking one of three pages
 * from an environment variable once the scene is ready. Pages "2" and "3" are handed to
 * InventoryGalleryPopups and leave _backpack and _equipment null, because _build_slots_page is
 * what sets them. On the slots page the grid and the hot bar share one InventoryData, while the
 * equipment bar has its own. The static builders make new data on each call, so a caller that
 * wants shared stacks must keep the pointer it got.
 */
#include "src/scenes/dev/inventory_gallery.hpp"

#include "engine/core/os.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/dev/dev_scene_kit.hpp"
#include "src/scenes/dev/inventory_gallery_popups.hpp"
#include "src/scenes/ui/inventory/equip_inventory.hpp"
#include "src/scenes/ui/inventory/hot_bar_inventory.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"

QM_REGISTER_SCENE(InventoryGalleryDevScene::SCENE_PATH, InventoryGalleryDevScene)

InventoryGalleryDevScene::InventoryGalleryDevScene() {
    set_name("InventoryGallery");
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    GameTheme::apply(this);
}

std::shared_ptr<InventoryData> InventoryGalleryDevScene::make_sample_backpack() {
    ItemTemplates::ensure_kinds_registered();
    auto backpack = std::make_shared<InventoryData>();
    // The slots must exist before put() runs, since it writes by index and does no bounds check.
    backpack->slot_datas.resize(BACKPACK_SLOTS);
    auto put = [&](int64_t index, std::shared_ptr<SlotData> slot) {
        // A sample that could not be made leaves its cell empty instead of stopping the whole
        // backpack.
        if (slot) backpack->slot_datas[size_t(index)] = std::move(slot);
    };
    put(0, dev_forged_piece("res://resources/tools/weapons/sword/长剑", 2, 10));
    put(1, dev_sample_stack("res://resources/tools/unique/电动矿镐"));
    put(2, dev_sample_stack("res://resources/items/consumables/普通治疗药水", 12));
    put(3, dev_sample_stack("res://resources/items/consumables/高级治疗药水", 3));
    put(4, dev_sample_stack("res://resources/items/food/粽子", 5));
    put(5, dev_sample_stack("res://resources/items/placeables/teleport_stele"));
    put(6, dev_forged_piece("res://resources/equip/armor/铁甲", 1, 4));
    auto locked = dev_sample_stack("res://resources/items/wood", 37);
    if (locked) locked->is_locked = true;
    put(9, locked);
    auto named = dev_forged_piece("res://resources/tools/weapons/sword/匕首", 3, 13);
    if (named) named->custom_name = "小刀";
    put(10, named);
    put(11, dev_forged_piece("res://resources/equip/helmet/银盔", 3, 7));
    put(12, dev_sample_stack("res://resources/items/iron", 64));
    put(13, dev_sample_stack("res://resources/items/gold", 8));
    put(14, dev_sample_stack("res://resources/items/diamond", 2));
    put(20, dev_sample_stack("res://resources/items/coal", 99));
    put(40, dev_sample_stack("res://resources/items/rock", 15));
    // 71 is the last valid index of the 72 slots, so lowering BACKPACK_SLOTS means moving this
    // stack and perhaps the ones at 20 and 40 too.
    put(71, dev_sample_stack("res://resources/items/silver", 6));
    return backpack;
}

std::shared_ptr<InventoryDataEquip> InventoryGalleryDevScene::make_sample_equipment() {
    ItemTemplates::ensure_kinds_registered();
    auto equip = std::make_shared<InventoryDataEquip>();
    // HELMET and SHOES index slot_datas directly below, so the slots have to be there first.
    equip->ensure_slot_count();
    // A 3-star +7 helmet, locked; iron shoes; the other kinds empty with their placeholders.
    auto helmet = dev_forged_piece("res://resources/equip/helmet/金盔", 3, 7);
    if (helmet) helmet->is_locked = true;
    // Stored without a null check: a failed sample is a null pointer, which is simply an empty
    // slot.
    equip->slot_datas[InventoryDataEquip::HELMET] = helmet;
    equip->slot_datas[InventoryDataEquip::SHOES] = dev_sample_stack("res://resources/equip/shoes/金鞋");
    return equip;
}

void InventoryGalleryDevScene::_ready() {
    auto* backdrop = make_child<ColorRect>(Color::from_html("#2B4A3A"));
    backdrop->set_name("Backdrop");
    backdrop->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    backdrop->set_mouse_filter(MOUSE_FILTER_IGNORE);
    // An unset variable or any value but "2" and "3" falls through to the slots page.
    const std::string page = OS::get_environment(PAGE_ENV);
    if (page == "2") return InventoryGalleryPopups::build_tooltip_page(this);
    if (page == "3") return InventoryGalleryPopups::build_icon_and_chooser_page(this);
    _build_slots_page();
}

void InventoryGalleryDevScene::_build_slots_page() {
    _backpack = make_sample_backpack();
    _equipment = make_sample_equipment();

    auto* grid = make_child<InventoryGridPanel>();
    grid->set_name("Backpack");
    grid->show_organize_button = true;
    grid->show_trash_slot = true;
    grid->organize_preserve_first_row = true;
    grid->show_guide_button = true;
    grid->apply_player_container_preset();
    grid->set_position({8, 8});
    grid->set_inventory_data(_backpack);

    auto* bar = make_child<EquipInventory>();
    bar->set_name("EquipBar");
    bar->set_position({206, 8});
    bar->set_inventory_data(_equipment);

    auto* hot_bar = make_child<HotBarInventory>();
    // The same object as the grid's, not a copy, so both widgets work on the same stacks.
    hot_bar->set_inventory_data(_backpack);
    hot_bar->select_slot_for_wield(1);

    // The returned pointer is not needed here; if it is null, the page just has no shop panel.
    InventoryGalleryPopups::add_shop_panel(this, {280, 8});
}
