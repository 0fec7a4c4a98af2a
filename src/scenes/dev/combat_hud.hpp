#pragma once
// Developer scene res://scenes/dev/combat_hud: the combat HUD pieces over a plain backdrop, for
// screenshots. QUELMOR_DEV_PAGE picks the page: 1 (or unset) floating combat numbers;
// 2 the cooldown strip; 3 the buff strip with a tooltip open; 4 the stats panel with a sample snapshot.

#include "engine/scene/node.hpp"

class CombatHudDevScene : public Node {
    QM_CLASS(CombatHudDevScene, Node)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/combat_hud";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    CombatHudDevScene();
    void _ready() override;

private:
    void _build_numbers_page();
    void _build_cooldown_page();
    void _build_buff_page();
    void _build_stats_page();
};
