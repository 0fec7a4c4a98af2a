#pragma once
// Axe: the chopping tool (res://scenes/tools/axe_scene/axe). One swing of "attack" per attack, repeated
// while the input is held; its hit area ("HitArea2D", directly under the root) hurts creatures inside
// the window and is what a tree's hurt area reacts to, once per swing because the area is enabled anew
// at each window. Trees read `get_attack_speed`, `get_wielder` and `current_tool_data`.

#include "src/scenes/tools/tool_scene.hpp"

class Axe : public ToolScene {
    QM_CLASS(Axe, ToolScene)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/axe_scene/axe";
    static constexpr const char* TEXTURE = "res://assets/Tools/axe_scene/axe";
    // The minotaur's giant axe of the boss set: the axe, with its own in-hand sheet.
    static constexpr const char* MINOTAUR_AXE_SCENE_PATH = "res://scenes/tools/axe_scene/minotaur_axe";
    static constexpr const char* MINOTAUR_AXE_TEXTURE = "res://assets/Tools/axe_scene/minotaur_axe";
    static constexpr int SKIN_FRAME_COUNT = 1;
    static constexpr HitWindow HIT_WINDOW{0.27755412, 0.38866523};
    static constexpr double ATTACK_LENGTH = 0.5;

    Axe();

    Kind get_tool_kind() const override { return Kind::CHOP; }
    uint32_t get_tool_class_bits() const override { return ToolScene::get_tool_class_bits() | AXE; }
    AttackToolKind get_attack_tool_kind() const override { return AttackToolKind::AXE; }
    int get_skin_frame_count() const override { return SKIN_FRAME_COUNT; }
    GatherKind get_gather_kind() const override { return GatherKind::AXE; }
    // Only a player wielder's multiplier counts.
    double get_wielder_attack_speed_multiplier() const override;
    HitWindow get_hit_window(const std::string& animation) const override;

protected:
    void on_attack_visual_finished() override { set_hit_area_active(false); }
};
