#pragma once
// The nameplate: a tool that names the nearest placed storage chest within 20 px. Its use opens the text
// dialog over the running scene; a confirmed name is shown above the chest, stored in the chest's record,
// and only then takes one nameplate from the backpack. A cancelled dialog, or a chest picked up before
// the confirmation, leaves the nameplate where it is.

#include <cstdint>
#include <string>

#include "src/resources/items/item_data.hpp"

class PlacedChest;
class PlayerBody;

class ItemDataNameplate : public ItemData {
    QM_CLASS(ItemDataNameplate, ItemData)
    QM_ITEM_CLONE(ItemDataNameplate)

public:
    static constexpr double NAMEPLATE_SEARCH_RADIUS_PX = 20.0;
    static constexpr int MAX_LABEL_LENGTH = 16;
    static constexpr const char* MSG_NO_CHEST = "附近没有可命名的储物箱（需站在箱子 %d 像素内）";
    static constexpr const char* MSG_NAMED = "箱子已命名为：%s";
    static constexpr double TOAST_SEC = 2.6;

    // The nearest placed chest within the search radius (the later one in the group's order on a tie).
    static PlacedChest* find_target_chest(PlayerBody* player);
    // Names the chest: label, record, one nameplate taken from the backpack, the success toast. Nothing
    // when the chest is gone.
    void apply_name(PlacedChest* chest, PlayerBody* player, const std::string& text);
    void use(ItemUseTarget* target) override;
};
