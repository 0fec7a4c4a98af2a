#pragma once
// RescueNpc: a character the player rescues — the island lord's daughter, the island lord, the island
// lady and the butcher. Each is a scene of its own (below) that sets its rescue id (`npc_id`, the id the
// player manager keeps in the rescued list) and its look. On the home island the rescued characters'
// copies stand in the scene; the island only shows or hides them and switches their processing, so a
// character not yet rescued can neither be seen nor talked to.
//
// Children: "Shadow", "Visuals" { "Sprite" } (the figure, feet on the origin).

#include <string>

#include "engine/physics/physics_body_2d.hpp"

class Sprite2D;

class RescueNpc : public StaticBody2D {
    QM_CLASS(RescueNpc, StaticBody2D)

public:
    static constexpr const char* DAUGHTER_SCENE = "res://scenes/entities/npc/island_lord_daughter";
    static constexpr const char* LORD_SCENE = "res://scenes/entities/npc/island_lord";
    static constexpr const char* LADY_SCENE = "res://scenes/entities/npc/island_lady";
    static constexpr const char* BUTCHER_SCENE = "res://scenes/entities/npc/butcher_npc";
    // The seconds of one breath of the idle sway.
    static constexpr double IDLE_PERIOD_SEC = 2.4;

    RescueNpc(std::string id, std::string name, const char* texture);

    // The rescue id ("island_lord_daughter", "island_lord", "island_lady", "butcher").
    std::string npc_id;
    // The speaker name (a translation key).
    std::string npc_name;

    // Saves the character rescued with the player manager, then tells the quest service, which raises
    // `quests_changed`. Nothing for an id that is empty (after trimming) or already rescued, or without the
    // player manager. Answers whether the character was rescued now.
    static bool mark_rescued(const std::string& npc_id);

    // Shown: drawn and processing as its parent does; hidden: not drawn and not processing.
    void set_shown(bool shown);
    bool is_shown() const;
    Sprite2D* get_sprite() const { return _sprite; }

    void _process(double delta) override;

private:
    Sprite2D* _sprite = nullptr;
    double _idle_time = 0.0;
};
