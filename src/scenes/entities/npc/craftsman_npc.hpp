#pragma once
// CraftsmanNpc (scene res://scenes/entities/npc/craftsman_npc): the craftsman ("craftsman") of the heaven
// realm. His bubble's buttons open the heaven building upgrade panel and the buy list of the three
// defence buildings, paid in coins.

#include <cstdint>
#include <string>

#include "src/scenes/entities/npc/npc.hpp"

class CraftsmanNpc : public Npc {
    QM_CLASS(CraftsmanNpc, Npc)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/npc/craftsman_npc";
    static constexpr const char* UPGRADE_BUTTON_TEXT = "升级防御建筑";
    static constexpr const char* BUY_BUTTON_TEXT = "购买防御建筑";
    static constexpr const char* BUY_HINT = "用金币购置，可在天界放置";
    static constexpr double TOAST_SEC = 2.6;
    struct ShopEntry {
        const char* id;
        const char* label;
        const char* item_path;
        int64_t cost;
    };
    static constexpr const char* ATTACK_TOWER_ITEM_PATH = "res://resources/items/placeables/light_defense_tower";
    static constexpr int64_t ATTACK_TOWER_COST = 500000;
    static constexpr const char* DEFENSE_TOWER_ITEM_PATH = "res://resources/items/placeables/light_stone_wall";
    static constexpr int64_t DEFENSE_TOWER_COST = 200000;
    static constexpr const char* HEALING_TOWER_ITEM_PATH = "res://resources/items/placeables/light_healing_tower";
    static constexpr int64_t HEALING_TOWER_COST = 300000;
    static constexpr ShopEntry SHOP[3] = {{"attack_tower", "攻击塔", ATTACK_TOWER_ITEM_PATH, ATTACK_TOWER_COST},
                                          {"defense_tower", "防御塔", DEFENSE_TOWER_ITEM_PATH, DEFENSE_TOWER_COST},
                                          {"healing_tower", "治愈塔", HEALING_TOWER_ITEM_PATH, HEALING_TOWER_COST}};

    CraftsmanNpc();
    void _ready() override;

    void open_upgrade_panel();
    void open_buy_list();
    // Buys one entry; answers whether the item reached the backpack.
    bool buy(const std::string& entry_id);

protected:
    void _refresh_dialogue_actions() override;
};
