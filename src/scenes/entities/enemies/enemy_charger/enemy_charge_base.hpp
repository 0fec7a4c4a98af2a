#pragma once
// EnemyChargeBase: the one charge that the charger and the sword fish share (they stay two classes,
// since loot tables, achievements and spawners tell them apart by class). A charge is a windup in
// place (the alert mark pops, "confused" plays) of a random length, then a straight dash at the charge
// speed with the hit area live, ending on contact with anything or after charge_duration. It starts
// within a third of the aggro range with a clear line of sight. The dash moves the body itself, so a
// movement lock does not hold it. Every way out of ATTACK switches the hit area off.

#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

class EnemyChargeBase : public Enemy {
    QM_CLASS(EnemyChargeBase, Enemy)
public:
    enum class ChargePhase { NONE = 0, WINDUP = 1, DASH = 2 };

    explicit EnemyChargeBase(const EnemySceneSpec& spec);

    // Charge values (a scene may override them; a windup minimum above its maximum is swapped).
    double charge_windup_min = 0.5;
    double charge_windup_max = 0.75;
    double charge_speed = 250.0;
    double max_charge_speed = 420.0;
    double charge_duration = 0.35;
    double charge_cooldown = 4.0;

    // The first call remembers the charge speed as the base.
    void register_base_charge_speed();
    // Multiplies the current charge speed, within min(max_charge_speed, base x MAX_MOVE_SPEED_MULT).
    void multiply_charge_speed(double mult);
    double get_effective_charge_speed();

    // Within aggro_range / 3, cooldown over, in sight.
    bool can_start_attack() override;
    void update_facing_direction() override;
    // The windup: the alert mark, the cooldown, a random windup time, "confused" (else "idle").
    void _enter_state_attack() override;
    // Windup, then the dash, then IDLE.
    void _update_state_attack(double delta) override;
    // Velocity zero, the charge reset, the hit area off, the alert mark down.
    void exit_attack_state() override;

    ChargePhase get_charge_phase() const { return _charge_phase; }
    Vector2 get_charge_direction() const { return _charge_direction; }
    double get_phase_timer() const { return _phase_timer; }

protected:
    void _enter_tree() override;

    ChargePhase _charge_phase = ChargePhase::NONE;
    double _phase_timer = 0.0;
    Vector2 _charge_direction;
    double _base_charge_speed = 0.0;
};
