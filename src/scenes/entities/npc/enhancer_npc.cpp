/*
 * Gives the enhancer its identity and lines, then ties its bubble button to the enhance panel:
 * _refresh_dialogue_actions() shows the button, and a press runs _on_enhance_pressed(), which
 * opens the panel and then hides the bubble.
 */
#include "src/scenes/entities/npc/enhancer_npc.hpp"

#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/enhance_panel/enhance_panel.hpp"

QM_REGISTER_SCENE(EnhancerNpc::SCENE_PATH, EnhancerNpc)

EnhancerNpc::EnhancerNpc() : Npc("res://assets/Characters/npc/enhancer") { set_name("Enhancer"); }

void EnhancerNpc::_ready() {
    npc_id = "enhancer";
    npc_name = "炼器师";
    interact_detection_radius = 18.0;
    dialogue_lines = {"魔核乃魔族精华，用以淬炼武器，威力倍增。", "越是精进，风险越大——有时退一步，好过碎一身。",
                      "+11 以上者慎之！若有保护卷在手，尚可留得残兵。", "欲强则强，欲止则止——抉择在你。"};
    Npc::_ready();
    // The press is connected once here, while the button itself is set again by each
    // _refresh_dialogue_actions() call.
    if (ChatBubble* bubble = get_chat_bubble()) bubble->action_pressed.connect([this] { _on_enhance_pressed(); }, this);
}

void EnhancerNpc::_refresh_dialogue_actions() {
    if (ChatBubble* bubble = get_chat_bubble()) bubble->set_action_buttons(true, ENHANCE_BUTTON_TEXT);
}

void EnhancerNpc::_on_enhance_pressed() {
    SceneTree* tree = get_tree();
    Node* scene = tree ? tree->get_current_scene() : nullptr;
    // With no tree or no current scene the panel is opened on this character, so open() still gets
    // a node.
    EnhancePanel::open(scene != nullptr ? scene : this);
    if (ChatBubble* bubble = get_chat_bubble()) bubble->hide_bubble();
}
