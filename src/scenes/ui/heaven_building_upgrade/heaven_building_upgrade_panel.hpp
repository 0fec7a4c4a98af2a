#pragma once
// HeavenBuildingUpgradePanel: the craftsman's panel with one card per heaven building kind (the light
// defence tower, the stone wall, the healing tower): level, stats now and after the next level, the price
// in coins, and the upgrade button, which buys the next level through HeavenBuildingManager. On the layer
// of 91 ("HeavenBuildingUpgradeLayer"), pausing the game while it is up (a screen-stack pause reason, so
// a pause that was there before stays after it closes).

#include <map>
#include <string>

#include "engine/ui/control.hpp"

class HeavenBuildingCard;
class PanelContainer;

class HeavenBuildingUpgradePanel : public Control {
    QM_CLASS(HeavenBuildingUpgradePanel, Control)
public:
    static constexpr const char* LAYER_NAME = "HeavenBuildingUpgradeLayer";
    static constexpr const char* PAUSE_REASON = "heaven_building_upgrade";
    static constexpr const char* TITLE = "防御建筑升级";
    static constexpr const char* HINT = "花费金币提升同类建筑的等级，所有同类建筑一同生效";
    static constexpr const char* MSG_UPGRADED = "已升级至 %d 级！";
    static constexpr const char* MSG_FAILED = "金币不足或已满级";
    static constexpr double TOAST_SEC = 2.4;
    struct CardDef {
        const char* placeable_id;
        const char* name;
    };
    static constexpr CardDef CARD_DEFS[3] = {
        {"light_defense_tower", "光明防御塔"}, {"light_stone_wall", "天界石墙"}, {"light_healing_tower", "治愈防御塔"}};

    HeavenBuildingUpgradePanel();
    static HeavenBuildingUpgradePanel* open(Node* parent);
    void refresh();
    void on_upgrade_pressed(const std::string& placeable_id);
    void close();
    void _input(InputEvent& event) override;
    void _exit_tree() override;

    HeavenBuildingCard* get_card(const std::string& placeable_id) const;
    PanelContainer* get_panel() const { return _panel; }

private:
    void _fit();
    PanelContainer* _panel = nullptr;
    std::map<std::string, HeavenBuildingCard*> _cards;
    bool _closing = false;
};
