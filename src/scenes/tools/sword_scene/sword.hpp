#pragma once
// Sword: the tool scene of every sword (res://scenes/tools/sword_scene/sword; the variants derive from it
// and have scenes of their own). A three-stage slash combo, a skill burst of three strikes at twice the
// attack speed, a dash on the third slash (a call key of "slash3"), and at every rising edge of a hit
// window one sword qi and one flying sword request for an item with those legendary affixes.
//
// Whose effects: the player's sword spawns for the current player under the player's parent; an ally
// summon's for the summon under its parent. A raid defender's sword spawns neither: the qi and the
// blades only ever strike the enemies' hurt layer, so as the player's they would fight for the player.

#include <string>

#include "src/scenes/tools/slash_tool_scene.hpp"

class Node2D;

class Sword : public SlashToolScene {
    QM_CLASS(Sword, SlashToolScene)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/sword_scene/sword";
    static constexpr const char* TEXTURE = "res://assets/Tools/sword_scene/sword";
    // The stone statue's greatsword of the boss set: the sword, with its own in-hand sheet.
    static constexpr const char* GARGOYLE_GREATSWORD_SCENE_PATH = "res://scenes/tools/sword_scene/gargoyle_greatsword";
    static constexpr const char* GARGOYLE_GREATSWORD_TEXTURE = "res://assets/Tools/sword_scene/gargoyle_greatsword";
    // The elite jumper's hook blade: the sword, with its own in-hand sheet.
    static constexpr const char* RAIDER_HOOK_BLADE_SCENE_PATH = "res://scenes/tools/sword_scene/raider_hook_blade";
    static constexpr const char* RAIDER_HOOK_BLADE_TEXTURE = "res://assets/Tools/sword_scene/raider_hook_blade";
    static constexpr const char* SWORD_QI_SCENE = "res://scenes/effects/sword_qi/sword_qi";
    static constexpr const char* FLYING_SWORD_SCENE = "res://scenes/effects/flying_sword/flying_sword";
    static constexpr int SKIN_FRAME_COUNT = 9;
    static constexpr int SKILL_SHOT_COUNT = 3;
    static constexpr double SKILL_SPEED_MULT = 2.0;
    static constexpr HitWindow SLASH_WINDOW{0.16666667, 0.33333334};
    static constexpr HitWindow SLASH2_WINDOW{0.16666667, 0.3888889};
    static constexpr HitWindow SLASH3_WINDOW{0.38888887, 0.5};
    static constexpr HitWindow SKILL_WINDOW{0.013333335, 0.7};
    // Clip lengths: each covers its window; "slash3" carries its dash key at the window's start.
    static constexpr double SLASH_LENGTH = 0.5;
    static constexpr double SLASH3_LENGTH = 0.5556;
    static constexpr double SKILL_LENGTH = 0.75;
    static constexpr double RETURN_LENGTH = 0.2;
    // The slash clips start "ComboTimer" here; the cooldown between stages runs out at the same moment,
    // so a held attack chains from this point until the combo window closes.
    static constexpr double COMBO_KEY_SEC = 0.36;
    static constexpr double COOLDOWN_SEC = 0.36;

    Sword();
    // A variant's scene: the sword's node layout with its own in-hand sheet.
    explicit Sword(const char* texture);

    AttackToolKind get_attack_tool_kind() const override { return AttackToolKind::SWORD; }
    uint32_t get_tool_class_bits() const override { return ToolScene::get_tool_class_bits() | SWORD; }
    int get_skin_frame_count() const override { return SKIN_FRAME_COUNT; }
    int get_skill_shot_count() const override { return SKILL_SHOT_COUNT; }
    double get_skill_attack_speed_factor() const override { return SKILL_SPEED_MULT; }
    HitWindow get_hit_window(const std::string& animation) const override;

    // Moves the wielder once at `slash3_dash_speed` along its aim, else its movement; a standing
    // wielder without an aim stays.
    void slash3_dash() override;

    // Where the affix spawns start and fly, and the damage they scale from.
    Vector2 get_sword_qi_spawn_pos() const;
    Vector2 get_sword_qi_direction() const;
    int64_t get_sword_qi_reference_damage() const;

    // Spawns now (the rising edge queues them to the end of the frame); none when not allowed.
    Node* spawn_sword_qi();
    Node* spawn_flying_sword();

protected:
    void on_hit_window_opened() override;

private:
    // The owner and the level node an affix spawn belongs to; false when the sword spawns none.
    bool resolve_spawn_owner(Node*& owner, Node*& parent) const;
    void build_animations(Sprite2D* sprite, HitArea2D* hit);
};
