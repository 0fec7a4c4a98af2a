#pragma once
// SlashToolScene: what the slash tools (`Sword` and its variants, `Spear`) share. The wielder plays a
// three-stage combo "slash", "slash2", "slash3" (chained while "ComboTimer" runs, which call keys in the
// slash animations start) and skill strikes "skill". This base keeps:
//   - the skill burst: `try_start_skill_burst` checks the wielder's skill clock, records the cooldown and
//     starts a burst of `get_skill_shot_count()` strikes at `get_skill_attack_speed_factor()` times the
//     attack speed; each awaited end of "skill" counts one strike and, below the count, leaves a pending
//     chain that the player takes with `consume_burst_chain`;
//   - the end of "slash", which plays "sword_return" (the hit area stays off during it);
//   - the slash form of `cancel_attack`;
//   - the hit windows from `get_hit_window`, off during "RESET", "sword_return" and "parry".
// The animation end reactions come from the animation player's end signal; a clone cuts them off with
// `disconnect_animation_finished` and counts its strikes itself.

#include <string>

#include "engine/core/signal.hpp"
#include "src/scenes/tools/tool_scene.hpp"

class SlashToolScene : public ToolScene {
    QM_CLASS(SlashToolScene, ToolScene)

public:
    static constexpr const char* ANIM_SLASH = "slash";
    static constexpr const char* ANIM_SLASH2 = "slash2";
    static constexpr const char* ANIM_SLASH3 = "slash3";
    static constexpr const char* ANIM_SKILL = "skill";
    static constexpr const char* ANIM_RETURN = "sword_return";
    static constexpr const char* ANIM_PARRY = "parry";

    SlashToolScene() = default;

    Kind get_tool_kind() const override { return Kind::SLASH; }
    bool has_weapon_skill() const override { return true; }
    // Strikes in one burst (`SKILL_SHOT_COUNT`).
    virtual int get_skill_shot_count() const { return 3; }

    // Plays the clip of `combo_stage` ("slash", "slash2", "slash3"; the running clip is stopped first
    // for the finisher).
    void play_attack_animation() override;
    // A stage chains only while "ComboTimer" runs (started by the slash clips' call keys).
    bool can_chain_combo_from_current_swing() const override;

    // False while a burst runs or without tool data; else the wielder's skill gate.
    bool can_use_skill() const override;
    bool try_start_skill_burst() override;
    bool is_skill_burst_active() const override { return _burst_active; }
    bool consume_burst_chain() override;
    void play_skill_animation() override;
    int get_burst_strikes() const { return _burst_strikes; }

    // Slash form: burst, chain, counter and awaited end cleared; combo stage 0 when asked; cooldown and
    // combo timers stopped (a new attack may start at once); hit area off; `finish_attack_visual`.
    void cancel_attack(bool reset_combo = true) override;

    // Reacts to the end of "skill" (burst counting) and of "slash" ("sword_return").
    virtual void on_animation_finished(const std::string& animation);
    // The clone plays the tool itself and counts its own strikes.
    void disconnect_animation_finished();

protected:
    bool hit_window_blocked(const std::string& animation) const override;
    // Connects the animation player's end signal (builders call it after `adopt_nodes`).
    void connect_animation_finished();
    // Runs in `cancel_attack` after the timers stop and before the hit area switches off.
    virtual void on_cancel_attack() {}

    bool _burst_active = false;
    int _burst_strikes = 0;
    bool _burst_chain_pending = false;
    bool _awaiting_skill_end = false;
    Connection _finished_connection;
};
