#pragma once
// EquipInventory: the equipment bar of the inventory screen: a title and six EquipSlot cells in 2 columns,
// one per armour kind of InventoryDataEquip (helmet, body armour, necklace, gloves, trousers, shoes), each
// with the placeholder picture of its kind while empty. It redraws at once after every change of the bound
// equipment, refilling its six cells in place; clicks go to the inventory (`on_slot_clicked`) on desktop,
// and on phones the screen reads the touches itself.
//
// Children: Title { TitleLabel } and ItemGrid (the screen's layout reads Title/TitleLabel).

#include <array>
#include <memory>
#include <string>

#include "engine/ui/container.hpp"
#include "src/scenes/ui/inventory/slot_list_model.hpp"

class EquipSlot;
class GridContainer;
class InventoryData;
class InventoryDataEquip;
class Label;
class Texture2D;

class EquipInventory : public PanelContainer {
    QM_CLASS(EquipInventory, PanelContainer)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/inventory/equip_inventory";
    static constexpr int SLOT_COUNT = 6;
    static constexpr int GRID_COLUMNS = 2;
    // The placeholder of each kind, in slot order; other panels (armour stand, weapon rack) read it.
    static constexpr std::array<const char*, SLOT_COUNT> SLOT_TYPE_ICONS = {
        "res://assets/UI/inventory/equip_helmet",   "res://assets/UI/inventory/equip_armor",
        "res://assets/UI/inventory/equip_necklace", "res://assets/UI/inventory/equip_gloves",
        "res://assets/UI/inventory/equip_pants",    "res://assets/UI/inventory/equip_shoes",
    };
    static constexpr const char* WRONG_INVENTORY_ERROR = "EquipInventory requires InventoryDataEquip";

    // The placeholder picture of a slot index (none outside 0..5).
    static Ref<Texture2D> slot_type_icon(int64_t index);

    std::string title = "装备";

    EquipInventory();
    ~EquipInventory() override;

    // Refuses (with an error line) anything but an InventoryDataEquip; pads or cuts it to six slots.
    void set_inventory_data(const std::shared_ptr<InventoryData>& inventory_data);
    void clear_inventory_data(const std::shared_ptr<InventoryData>& inventory_data);
    std::shared_ptr<InventoryDataEquip> get_inventory_data() const;
    bool contains_canvas_point(Vector2 canvas_pos) const;

    Control* get_title_block() const { return _title_block; }
    Label* get_title_label() const { return _title_label; }
    GridContainer* get_item_grid() const { return _grid; }
    EquipSlot* get_cell(int64_t index) const;
    SlotListModel& get_model() { return _model; }

    void _enter_tree() override;

private:
    SlotListModel _model;
    Control* _title_block = nullptr;
    Label* _title_label = nullptr;
    GridContainer* _grid = nullptr;
};
