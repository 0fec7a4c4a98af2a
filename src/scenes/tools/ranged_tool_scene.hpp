#pragma once
// RangedToolScene: what the bow, the guns and the staffs share. The wielder plays "attack" for every shot
// (`play_attack_animation`); the bow releases its arrows from a call key inside "attack", the gun and the
// staff fire when "attack" ends. The skill is a burst of `get_skill_shot_count()` shots at
// SKILL_SPEED_MULT times the attack speed: each "attack" started while the burst runs is awaited, its end
// counts one shot and, below the count, leaves a pending chain that the player takes with
// `consume_burst_chain`; the last one ends the burst.
//
// The streak `_normal_shot_count` counts normal shots for the kinds' special shots (the bow's fan on the
// fourth, the gun's powered fourth, the staff's burst third); it lives as long as the tool and returns to
// 0 only on `cancel_attack(true)`.
//
// Scene layout besides ToolScene's: "Spawn" (marker at the muzzle, the bow's string or the staff's tip),
// whose global position is where shots start and whose x axis is the shot direction of a gun. The shots
// come from the ProjectilePool.

#include <memory>
#include <string>

#include "engine/core/signal.hpp"
#include "src/scenes/tools/tool_scene.hpp"

class Marker2D;

class RangedToolScene : public ToolScene {
    QM_CLASS(RangedToolScene, ToolScene)

public:
    static constexpr double SKILL_SPEED_MULT = 2.0;
    static constexpr float DIRECTION_EPS2 = 0.00000001f;

    RangedToolScene() = default;

    Kind get_tool_kind() const override { return Kind::RANGED; }
    bool has_weapon_skill() const override { return true; }
    virtual int get_skill_shot_count() const { return 3; }
    double get_skill_attack_speed_factor() const override { return SKILL_SPEED_MULT; }
    std::string get_projectile_scene_path() const override { return projectile_scene; }

    // Item speed (at most 0 or not finite: 0.1), the item's projectile scene when it names a registered
    // one (else the scene's own, with one warning naming the item), the node's scale from
    // `get_stats_scale`, then the speed.
    void apply_stats() override;
    // The node's uniform scale for an item. Default: the effective range multiplier (not finite: 1).
    virtual double get_stats_scale(const ItemDataTool& item) const;

    bool can_use_skill() const override;
    bool try_start_skill_burst() override;
    bool is_skill_burst_active() const override { return _skill_burst_active; }
    bool consume_burst_chain() override;
    // While the burst runs, marks that this "attack"'s end counts as a burst shot; plays "attack".
    void play_attack_animation() override;
    // Ends the burst (flags, chain, count); the streak returns to 0 when asked; cooldown stopped;
    // `finish_attack_visual`.
    void cancel_attack(bool reset_shot_streak = true) override;

    // Reacts to the end of an animation: kinds fire here, then `count_burst_shot`.
    virtual void on_animation_finished(const std::string& animation);
    // The clone fires the tool itself and counts its own shots.
    void disconnect_animation_finished();

    int get_normal_shot_count() const { return _normal_shot_count; }
    int get_skill_shots_fired() const { return _skill_shots_fired; }
    Node2D* get_spawn_marker() const { return _spawn; }
    // Where shots start: the "Spawn" marker's global position, else the tool's.
    virtual Vector2 _get_spawn_global() const;
    // The shot sound through the audio service (the item's own, else the kind's).
    void _play_shoot_sfx();
    // A fresh shot of `projectile_scene` from the pool, none without one.
    std::unique_ptr<Node> make_projectile() const;

    std::string projectile_scene;

protected:
    // Counts the end of an awaited burst "attack" (see above).
    void count_burst_shot();
    void connect_animation_finished();
    // Builds "Spawn" at `at`; builders call it.
    Node2D* add_spawn_marker(Vector2 at);

    bool _skill_burst_active = false;
    int _skill_shots_fired = 0;
    bool _pending_burst_chain = false;
    bool _awaiting_burst_anim_finish = false;
    int _normal_shot_count = 0;
    bool _warned_projectile_scene = false;
    Node2D* _spawn = nullptr;
    Connection _finished_connection;
};
