#pragma once
// MageNpc (scene res://scenes/entities/npc/mage_npc): the mage ("mage") of the heaven realm, who gives
// the quest "mage_guard_heaven"; while it is active and no invasion runs, the bubble's button "开始守护天界"
// starts the heaven invasion.

#include "src/scenes/entities/npc/npc.hpp"

class MageNpc : public Npc {
    QM_CLASS(MageNpc, Npc)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/npc/mage_npc";
    static constexpr const char* QUEST_ID = "mage_guard_heaven";
    static constexpr const char* START_BUTTON_TEXT = "开始守护天界";

    MageNpc();
    void _ready() override;
    // Whether the bubble offers the start now.
    bool offers_start() const;
    void start_pressed();

protected:
    void _refresh_dialogue_actions() override;
};
