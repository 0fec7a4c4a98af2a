#pragma once
// ButcherNpc: the butcher ("butcher"), the blacksmith's brother, rescued in the deep jungle. Once its
// last quest is done its bubble switches the butchery queue's two assists: slaughtering grown livestock
// and the fish barrel's auto-slaughter.

#include "src/scenes/entities/npc/rescue_npc.hpp"

class ButcheryAssistLink;

class ButcherNpc : public RescueNpc {
    QM_CLASS(ButcherNpc, RescueNpc)

public:
    static constexpr const char* SCENE_PATH = RescueNpc::BUTCHER_SCENE;
    static constexpr const char* MASTER_CRAFT_QUEST_ID = "butcher_master_craft";

    ButcherNpc();
    void _ready() override;

    // The butchery queue's unlock; without that service, whether the last quest reads COMPLETED.
    bool is_assist_unlocked() const;

protected:
    void _refresh_dialogue_lines() override;
    void _refresh_dialogue_actions() override;
    void _on_action_pressed() override;
    void _on_secondary_action_pressed() override;
};
