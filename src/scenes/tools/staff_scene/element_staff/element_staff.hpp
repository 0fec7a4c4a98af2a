#pragma once
// ElementStaff (res://scenes/tools/staff_scene/element_staff/element_staff): the element mage's staff. A
// shot is one homing element orb (260 px/s, travel budget 1.2 r, acquire range r, r = 480 px x the item's
// range multiplier) aimed at the nearest enemy; there is no burst every third shot. The skill is a cast
// that sets one ElementCrystal on the owner (the player or a clone), whose orbs deal 1.15 x; it is refused
// while the owner's crystal lives, which outlives the staff (a staff equipped again takes it over).
//
// Shots by wielder: the player (orbs under the player's parent, on its account), a raid defender (orbs
// at its player, in raid-defender mode), an ally summon (orbs at the enemy nearest the summon, on its
// owner's account, in ally-summon mode).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/signal.hpp"
#include "src/scenes/tools/staff_scene/staff.hpp"

class ElementCrystal;
class PointLight2D;

class ElementStaff : public Staff {
    QM_CLASS(ElementStaff, Staff)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/staff_scene/element_staff/element_staff";
    static constexpr const char* TEXTURE = "res://assets/Tools/staff_scene/element_staff";
    static constexpr int NORMAL_ORB_COUNT = 1;
    static constexpr double NORMAL_ORB_SPREAD_DEG = 36.0;
    static constexpr double ORB_SPEED = 260.0;
    static constexpr double TARGET_RANGE_BASE = 480.0;
    static constexpr double CRYSTAL_ORB_DAMAGE_MULT = 1.15;
    static constexpr double TRAVEL_BUDGET_MULT = 1.2;
    static constexpr int64_t NO_ITEM_DAMAGE = 10;

    ElementStaff();

    bool can_use_skill() const override;
    bool try_start_skill_burst() override;
    bool skill_uses_attack_projectiles() const override { return false; }
    bool is_skill_burst_active() const override { return _skill_cast_active; }
    bool is_channel_skill_active() const override { return false; }
    void shoot_projectile() override;
    void cancel_attack(bool reset_shot_streak = true) override;
    void setup(Node* new_wielder, std::shared_ptr<ItemDataTool> tool_data) override;
    void on_animation_finished(const std::string& animation) override;
    void _enter_tree() override;
    void _exit_tree() override;

    // The orb fan of one shot with damage factor `factor`; the orbs launched.
    std::vector<Node*> fire_orb_fan(double factor = 1.0);
    // r = 480 px x the item's range multiplier (not finite or not positive: 1).
    double get_target_range() const;
    int64_t get_orb_damage(double factor) const;
    // The wielder when it can keep a crystal (the player, a clone), else none.
    Node2D* get_crystal_owner() const;
    ElementCrystal* get_crystal() const;
    // The ally summon's hunt target: the damageable enemy nearest the summon within r (the last of equals).
    Node2D* find_hunt_target(Node2D* summon, double range) const;

private:
    bool _start_crystal();
    void _listen_to_crystal(ElementCrystal* crystal);

    bool _skill_cast_active = false;
    WeakRef<ElementCrystal> _crystal;
    Connection _crystal_connection;
    PointLight2D* _light = nullptr;
};
