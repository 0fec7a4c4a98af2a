#pragma once
// WeaponRackPanel (scene res://scenes/ui/weapon_rack_panel/weapon_rack_panel, node "WeaponRackPanel"):
// the panel of a placed weapon rack: six cells in three columns for weapons and tools; see
// PlacedGearPanel for what the panel does.

#include "src/scenes/ui/placed_gear_panel/placed_gear_panel.hpp"

class WeaponRackPanel : public PlacedGearPanel {
    QM_CLASS(WeaponRackPanel, PlacedGearPanel)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/weapon_rack_panel/weapon_rack_panel";
    static constexpr int GRID_COLUMNS = 3;
    static constexpr const char* HINT = "点击格子放入/卸下武器或工具（场景内横向陈列）";

    WeaponRackPanel();

protected:
    Vector2 default_cell_size() const override;
    std::string hint_text() const override { return HINT; }
    std::string chooser_title(int64_t key) const override;
    std::function<bool(const ItemData&)> chooser_filter(int64_t key) const override;
    bool accepts_object(Node* object) const override;
    std::shared_ptr<ItemData> object_item_at(Node* object, int64_t key) const override;
    bool object_can_pick_up(Node* object) const override;
    std::string object_put_in(Node* object, int64_t key, InventoryData* backpack, int64_t slot_idx) const override;
    std::string object_take_out(Node* object, int64_t key, InventoryData* backpack) const override;
    std::string object_placed_id(Node* object) const override;
};
