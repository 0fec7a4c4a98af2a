#pragma once
// The body the weapon range fights with: a `PlayerBody` with the player's art, its "HandPivot"/"Tool"
// and the attack loop that drives a wielded tool through its hooks, by kind —
//   slash:   "slash", "slash2", "slash3" chained while the combo timer runs and the attack is held,
//            knock-back 1, 1, 5; skill strikes at knock-back 2 while a burst runs;
//   chop:    "attack" repeated while the attack is held and the cooldown timer has stopped;
//   generic: one "attack" at speed 1 (the bare hand).
// It reads the game's input actions ("attack", "skill", "roll", the move actions); the range can also
// hold the attack for it (`auto_attack`) and aim it at the nearest dummy, for screenshots and tests.

#include <memory>

#include "src/scenes/entities/player/player_body.hpp"

class AnimatedSprite2D;
class ItemDataTool;
class Node2D;
class ToolScene;

class WeaponRangeWielder : public PlayerBody {
    QM_CLASS(WeaponRangeWielder, PlayerBody)

public:
    static constexpr double MOVE_SPEED = 85.0;
    static constexpr double ATTACK_MOVE_SPEED = 35.0;
    static constexpr double ROLL_SPEED = 220.0;
    static constexpr double ROLL_SEC = 0.25;

    WeaponRangeWielder();

    // Puts the tool of `tool` into the hand (the bare hand for none).
    void equip_tool(const std::shared_ptr<ItemDataTool>& tool) override;
    ToolScene* get_tool() const;
    Node* get_current_tool_node() const override;
    std::shared_ptr<ItemData> get_equipped_tool_data() const override;

    double get_attack_speed_multiplier() const override { return speed_multiplier; }
    Vector2 get_aim_direction() const override { return _aim; }
    Vector2 get_hand_global_position() const override;
    void complete_sword_combo_finisher() override;

    bool is_attacking() const { return _attacking; }
    void start_roll();

    // The range's switches: hold the attack (and use the skill when it is ready) without input.
    bool auto_attack = false;
    bool auto_skill = false;
    // Aims at the nearest dummy instead of the pointer.
    bool aim_assist = false;
    double speed_multiplier = 1.0;

    void _ready() override;
    void _physics_process(double delta) override;

private:
    bool attack_held() const;
    void update_aim();
    void enter_attack();
    void play_slash_stage(int stage);
    void play_skill_strike();
    void play_chop();
    void leave_attack(bool interrupted);
    void play_body(const char* animation, double speed);

    AnimatedSprite2D* _body = nullptr;
    Node2D* _visuals = nullptr;
    Node2D* _hand_pivot = nullptr;
    Node2D* _tool_slot = nullptr;
    std::shared_ptr<ItemDataTool> _tool_data;
    Vector2 _aim{1.0f, 0.0f};
    bool _attacking = false;
    double _roll_left = 0.0;
    Vector2 _roll_dir;
};
