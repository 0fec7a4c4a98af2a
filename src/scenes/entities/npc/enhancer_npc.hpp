#pragma once
// EnhancerNpc: the enhancer ("enhancer", "炼器师") of the home island. After every line or quest dialog his
// bubble offers "魔核强化", which opens the enhance panel over the current scene and hides the bubble.

#include "src/scenes/entities/npc/npc.hpp"

class EnhancerNpc : public Npc {
    QM_CLASS(EnhancerNpc, Npc)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/npc/enhancer_npc";
    static constexpr const char* ENHANCE_BUTTON_TEXT = "魔核强化";
    EnhancerNpc();
    void _ready() override;
    // The bubble's button: the enhance panel on the current scene.
    void _on_enhance_pressed();

protected:
    void _refresh_dialogue_actions() override;
};
