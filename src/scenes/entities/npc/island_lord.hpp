#pragma once
// IslandLordNpc: the island lord ("island_lord"), rescued in the deep jungle once his daughter is home.
// While the challenge service reports the island-lord challenges unlocked, talking opens his menu: small
// talk, ending a running challenge, his quest and one entry per packaged opponent. Otherwise he talks as
// any character.

#include "src/scenes/entities/npc/rescue_npc.hpp"

class ActionSelectPopup;

class IslandLordNpc : public RescueNpc {
    QM_CLASS(IslandLordNpc, RescueNpc)

public:
    static constexpr const char* SCENE_PATH = RescueNpc::LORD_SCENE;
    static constexpr const char* MENU_HINT = "需要做什么？";

    IslandLordNpc();
    void _ready() override;
    void interact() override;

    // The menu on the tree's root (also for tests); nullptr when there is no tree.
    ActionSelectPopup* open_lord_menu();
    ActionSelectPopup* get_open_menu() const;

protected:
    void _refresh_dialogue_lines() override;

private:
    WeakRef<ActionSelectPopup> _menu;
};
