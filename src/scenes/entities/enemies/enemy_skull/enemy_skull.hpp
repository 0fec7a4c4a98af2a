#pragma once
// EnemySkull: the flying skull of the other world and the sky invasion, and the kit the skull king
// builds on. It flies straight (the bat's flight) and hovers at 0.88 x ranged_attack_range; a target
// within melee_prefer_max_range is chased and bitten (hit area live strictly inside 0.2-0.4 s of
// "attack"), one farther away gets a volley of bone shots aimed projectile_lead_sec ahead, fanned over
// ranged_projectile_spread_deg, fired projectile_fire_anim_pos into "attack", then (charge_after_ranged)
// a short pause and a dash at the target's spot 0.55 x charge_duration ahead, hit area live. It needs no
// line of sight, counts its cooldown down during its attacks too, and waits spawn_attack_grace_sec after
// its 0.18 s scale-in before it attacks.
//
// Every skull of every class shares one registry of live bone shots: at most
// MAX_ACTIVE_BONE_PROJECTILES at once; a volley stops at the first shot the cap refuses. Every way out of
// ATTACK switches the hit area off.

#include <string>

#include "src/scenes/entities/enemies/enemy_bat/enemy_bat.hpp"

class EnemyProjectile;

class EnemySkull : public EnemyBat {
    QM_CLASS(EnemySkull, EnemyBat)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/enemy_skull/enemy_skull";
    static constexpr const char* PROJECTILE_SCENE_PATH =
        "res://scenes/entities/enemies/enemy_skull/enemy_skull_projectile";
    static constexpr int MAX_ACTIVE_BONE_PROJECTILES = 30;
    static constexpr double SPAWN_SCALE_IN_SEC = 0.18;
    static constexpr double BITE_WINDOW_START = 0.2;
    static constexpr double BITE_WINDOW_END = 0.4;
    static constexpr double TARGET_LEAD_MAX_SEC = 0.4;
    static constexpr int MAX_PROJECTILE_COUNT = 5;

    enum class AttackKind { MELEE = 0, RANGED = 1 };
    enum class RangedPhase { ANIM = 0, CHARGE_WINDUP = 1, CHARGE_DASH = 2 };

    EnemySkull();
    explicit EnemySkull(const EnemySceneSpec& spec);

    // ---------------------------------------------------------------- Ranged
    double ranged_attack_range = 280.0;
    double melee_prefer_max_range = 80.0;
    std::string projectile_scene; // empty: the skull's bone shot
    double projectile_damage_ratio = 0.7;
    double projectile_speed = 210.0;
    double projectile_lead_sec = 0.25;
    double projectile_fire_anim_pos = 0.18;
    double ranged_attack_cooldown = 1.5;
    int ranged_projectile_count = 1; // held to 1..5 when a volley leaves
    double ranged_projectile_spread_deg = 12.0;
    // ---------------------------------------------------------------- Charge After Ranged
    bool charge_after_ranged = true;
    double charge_windup_sec = 0.15;
    double charge_speed = 300.0;
    double max_charge_speed = 440.0;
    double charge_duration = 0.4;
    // ---------------------------------------------------------------- Spawn
    double spawn_attack_grace_sec = 1.4;

    // ---------------------------------------------------------------- the class-wide shot cap
    static bool _can_spawn_bone_projectile();
    static void _register_bone_projectile(Node* shot);
    static void _on_bone_projectile_freed(ObjectID shot);
    static int active_bone_projectile_count();

    void register_base_charge_speed();
    double get_effective_charge_speed();
    void multiply_charge_speed(double mult);

    // No line of sight: within max(ranged_attack_range, attack_range), cooldown over, the player alive.
    bool can_start_attack() override;
    // The 0.18 s scale-in, then the grace and straight to CHASE when the target is near.
    void _enter_state_spawn() override;
    void _on_spawn_finished();
    // Straight flight; stops at 0.9 x attack_range within melee range, else at 0.88 x ranged range.
    void move(Vector2 target_position) override;
    AttackKind _pick_attack_kind() const;
    void _enter_state_attack() override;
    void _update_state_attack(double delta) override;
    void exit_attack_state() override;

    // Called once for every shot right after it entered the level. Default: nothing.
    virtual void _configure_spawned_projectile(Node* shot) { (void)shot; }
    // The target's position plus its velocity x lead (0..0.4 s); its position without a velocity; the
    // skull's own without a target.
    Vector2 _predict_player_position(double lead_sec) const;
    void _set_melee_hit_active(bool active);
    // Fires the volley now (nothing without a shot scene or a parent); answers the shots fired.
    int _fire_projectiles();

    AttackKind get_attack_kind() const { return _attack_kind; }
    RangedPhase get_ranged_phase() const { return _ranged_phase; }
    Vector2 get_charge_direction() const { return _charge_direction; }
    bool is_projectile_fired() const { return _projectile_fired; }
    std::string _projectile_scene_path() const;

protected:
    void _enter_tree() override;
    void _update_melee_attack(double delta);
    void _update_ranged_attack(double delta);
    void _begin_ranged_charge_dash();
    Vector2 _facing_direction() const;

    AttackKind _attack_kind = AttackKind::MELEE;
    RangedPhase _ranged_phase = RangedPhase::ANIM;
    double _phase_timer = 0.0;
    Vector2 _charge_direction;
    bool _projectile_fired = false;
    double _base_charge_speed = 0.0;
    bool _melee_hit_on = false;
};
