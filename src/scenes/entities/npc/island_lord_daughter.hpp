#pragma once
// IslandLordDaughterNpc: the island lord's daughter ("island_lord_daughter"), rescued from the boss room
// at depth 60. Her quests lead to her father's rescue and then to the farm; once her last quest is done
// her bubble switches the farm's planting and livestock assists.

#include "src/scenes/entities/npc/rescue_npc.hpp"

class IslandLordDaughterNpc : public RescueNpc {
    QM_CLASS(IslandLordDaughterNpc, RescueNpc)

public:
    static constexpr const char* SCENE_PATH = RescueNpc::DAUGHTER_SCENE;
    static constexpr const char* FARM_STEWARD_QUEST_ID = "daughter_farm_steward";

    IslandLordDaughterNpc();
    void _ready() override;

    // The farm's unlock; without the farm, whether her last quest reads COMPLETED.
    bool is_assist_unlocked() const;

protected:
    void _refresh_dialogue_lines() override;
    void _refresh_dialogue_actions() override;
    void _on_action_pressed() override;
    void _on_secondary_action_pressed() override;
};
