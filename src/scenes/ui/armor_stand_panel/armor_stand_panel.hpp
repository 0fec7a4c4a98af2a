#pragma once
// ArmorStandPanel (scene res://scenes/ui/armor_stand_panel/armor_stand_panel, node "ArmorStandPanel"):
// the panel of a placed armour stand: six cells in two columns (helmet, armour, necklace, gloves, pants,
// shoes); see PlacedGearPanel for what the panel does.

#include <array>

#include "src/scenes/ui/placed_gear_panel/placed_gear_panel.hpp"

class ArmorStandPanel : public PlacedGearPanel {
    QM_CLASS(ArmorStandPanel, PlacedGearPanel)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/armor_stand_panel/armor_stand_panel";
    static constexpr int GRID_COLUMNS = 2;
    static constexpr const char* HINT = "点击格子放入/卸下（头盔护甲显示模型）";
    static constexpr std::array<const char*, 6> SLOT_TITLES = {"头盔", "护甲", "项链", "护手", "腿甲", "战靴"};

    ArmorStandPanel();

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
