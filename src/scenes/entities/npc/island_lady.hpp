#pragma once
// IslandLadyNpc: the island lady ("island_lady"), rescued in the deep jungle. Once her last quest is done
// her bubble switches the farm's livestock assist; switching it on first asks which species to restock.

#include <string>
#include <vector>

#include "src/scenes/entities/npc/rescue_npc.hpp"

class ItemSelectPopup;

class IslandLadyNpc : public RescueNpc {
    QM_CLASS(IslandLadyNpc, RescueNpc)

public:
    static constexpr const char* SCENE_PATH = RescueNpc::LADY_SCENE;
    static constexpr const char* LIVESTOCK_STEWARD_QUEST_ID = "lady_livestock_steward";

    IslandLadyNpc();
    void _ready() override;

    bool is_assist_unlocked() const;
    // The species chooser on the tree's root; `from_first_button` switches the assist on when confirmed.
    ItemSelectPopup* open_species_chooser(bool from_first_button);
    // What a confirmed choice does (the chooser's confirmation lands here).
    void apply_species_choice(const std::vector<std::string>& keys, bool from_first_button);

protected:
    void _refresh_dialogue_lines() override;
    void _refresh_dialogue_actions() override;
    void _on_action_pressed() override;
    void _on_secondary_action_pressed() override;
};
