#pragma once
// ToolScene: the base of every weapon and tool a player or a clone holds in its hand — swords and their
// variants, spear, axe, pickaxe, bare hand, bows, guns, staffs, the fishing rod and the spawn tool. The
// wielder adds it under its hand pivot and calls `setup`; the attack state of the wielder then drives it
// through the hooks below. Each hook documents when the wielder calls it and what the default does, so a
// tool overrides only what it has (a tool without a weapon skill keeps the skill defaults).

#include <cstdint>
#include <memory>

#include "engine/scene/node2d.hpp"

class AnimationPlayer;
class HitArea2D;
class ItemDataTool;
class ItemData;
class Timer;

class ToolScene : public Node2D {
    QM_CLASS(ToolScene, Node2D)

public:
    ToolScene() = default;

    // Called once by the wielder after the tool entered its hand. `tool_data` is none for the bare hand.
    // Default: remembers both and applies the tool's stats.
    virtual void setup(Node* wielder, std::shared_ptr<ItemDataTool> tool_data);

    Node* get_wielder() const;
    const std::shared_ptr<ItemDataTool>& get_current_tool_data_tool() const { return current_tool_data; }
    // The item the tool stands for (read by the stats and buff components and the cooldown strip).
    virtual std::shared_ptr<ItemData> get_current_tool_data() const;

    // ---------------------------------------------------------------- attacks
    // Starts one swing or shot of the current combo stage. Default: nothing.
    virtual void play_attack_animation() {}
    // Ends the swing's visuals once the wielder leaves its attack state. Default: nothing.
    virtual void finish_attack_visual() {}
    // Breaks off an attack (roll, hurt, death). `reset` also puts the combo back to its first stage.
    virtual void cancel_attack(bool reset) {
        if (reset) combo_stage = 1;
    }
    // Seconds the wielder waits after the swing of `stage` before the next one may start.
    virtual double get_attack_cooldown_sec(int stage) const {
        (void)stage;
        return 0.1;
    }
    // Whether the swing now playing may chain into the next combo stage. Default: yes.
    virtual bool can_chain_combo_from_current_swing() const { return true; }
    // Re-derives the tool's stats (damage, speed) from its data and the wielder's buffs.
    virtual void apply_stats() {}
    // Re-derives the attack speed only.
    virtual void apply_attack_speed() {}
    // The base attack speed, times the skill factor while active, times the player's attack-speed
    // multiplier when the wielder is the player.
    virtual double get_effective_attack_speed() const;
    virtual double get_attack_speed() const { return attack_speed; }
    // The tool's hit area and animation player, none when it has none.
    virtual HitArea2D* get_hit_area() const { return nullptr; }
    virtual AnimationPlayer* get_animation_player() const { return nullptr; }
    // Called by the weapon affix service after this tool's hit landed on `enemy`. Default: nothing.
    virtual void on_weapon_hit(Node* enemy, int64_t damage) {
        (void)enemy;
        (void)damage;
    }

    // Called after a player hit whose hit area names this tool as its burn source dealt `hit_damage` to
    // `enemy` (the lava fish sword sets it on fire). Default: nothing.
    virtual void apply_lava_burn_to_enemy(Node* enemy, int64_t hit_damage) {
        (void)enemy;
        (void)hit_damage;
    }

    // ---------------------------------------------------------------- gathering
    // What the tool gathers: trees take chops only from an axe, rocks hits only from a pickaxe.
    enum class GatherKind { NONE, AXE, PICKAXE };
    virtual GatherKind get_gather_kind() const { return GatherKind::NONE; }
    // The pickaxe's running swing counter: a rock counts one hit per swing.
    virtual int64_t get_mining_swing_id() const { return 0; }
    // The tool's gathering efficiency (the tool data's efficiency; 0 without tool data).
    virtual double get_gather_efficiency() const;
    // The tool data's chance that a mined yield is doubled.
    virtual double get_fortune_drop_chance() const { return 0.0; }

    // ---------------------------------------------------------------- weapon skill
    // Whether the tool has a weapon skill at all (the axe, pickaxe and bare hand have none).
    virtual bool has_weapon_skill() const { return false; }
    // Checks the cooldown and starts the skill; records the cooldown with the player manager before it
    // returns true. Default: refused.
    virtual bool try_start_skill_burst() { return false; }
    virtual bool is_skill_burst_active() const { return false; }
    // The burst's next swing follows without input once; true once per chained swing.
    virtual bool consume_burst_chain() { return false; }
    virtual void play_skill_animation() {}
    // Guns: the skill keeps the normal attack from firing, and survives an attack interrupt.
    virtual bool skill_blocks_normal_attacks() const { return false; }
    virtual bool skill_survives_attack_interrupt() const { return false; }
    // Staffs: the skill fires attack projectiles; a channelled skill holds the wielder in ATTACK.
    virtual bool skill_uses_attack_projectiles() const { return false; }
    virtual bool is_channel_skill_active() const { return false; }
    // The skill's multiplier on the attack speed while it runs. Default: none.
    virtual double get_skill_attack_speed_factor() const { return 1.0; }

    // Fields the wielder and the HUD read (kept public: wielders set them from the tool's data).
    std::shared_ptr<ItemDataTool> current_tool_data;
    double attack_speed = 1.0;
    double skill_cooldown = 6.0;
    int combo_stage = 1;
    int max_combo_stage = 1;

protected:
    ObjectID _wielder_id;
};
