/*
 * Turns combo stages and skill bursts into clips, and reads the end of those clips back as
 * progress. Starting a burst records the cooldown and resets the flags; each skill clip then arms
 * an awaited end, which either leaves a pending chain for the caller to consume or closes the
 * burst. These steps share the same flags, so a cancel clears them together and reapplies the
 * attack speed.
 */
#include "src/scenes/tools/slash_tool_scene.hpp"

#include "engine/scene/animation_player.hpp"
#include "engine/scene/timer.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

void SlashToolScene::play_attack_animation() {
    if (_animation_player == nullptr) return;
    // Stages 0 and 1 give "slash", 2 gives "slash2", 3 and above give "slash3"; a tool without
    // that clip falls back to "slash", and one without "slash" plays nothing.
    const char* clip = combo_stage >= 3 ? ANIM_SLASH3 : combo_stage == 2 ? ANIM_SLASH2 : ANIM_SLASH;
    if (!_animation_player->has_animation(clip)) clip = ANIM_SLASH;
    if (!_animation_player->has_animation(clip)) return;
    if (combo_stage >= 3) _animation_player->stop();
    _animation_player->play(clip);
}

bool SlashToolScene::can_chain_combo_from_current_swing() const {
    return _combo_timer != nullptr && !_combo_timer->is_stopped();
}

bool SlashToolScene::can_use_skill() const {
    if (_burst_active || !current_tool_data) return false;
    return WeaponAiWielderUtil::can_use_weapon_skill(get_wielder(), current_tool_data.get());
}

bool SlashToolScene::try_start_skill_burst() {
    if (!can_use_skill()) return false;
    _burst_active = true;
    _burst_strikes = 0;
    _burst_chain_pending = false;
    _awaiting_skill_end = false;
    combo_stage = 0;
    if (_combo_timer != nullptr) _combo_timer->stop();
    WeaponAiWielderUtil::notify_weapon_skill_used(get_wielder(), current_tool_data.get(), skill_cooldown);
    // Comes after `_burst_active` is set, so that the speed is worked out for a running burst.
    apply_attack_speed();
    return true;
}

bool SlashToolScene::consume_burst_chain() {
    if (!_burst_chain_pending) return false;
    _burst_chain_pending = false;
    return true;
}

void SlashToolScene::play_skill_animation() {
    if (_animation_player == nullptr || !_animation_player->has_animation(ANIM_SKILL)) return;
    _awaiting_skill_end = true;
    _animation_player->play(ANIM_SKILL);
}

void SlashToolScene::on_animation_finished(const std::string& animation) {
    if (animation == ANIM_SKILL) {
        // With a count of 3, the first and second ends leave a chain and the third closes the
        // burst. An end that is not awaited, such as one arriving after a cancel, counts nothing.
        if (!_burst_active || !_awaiting_skill_end) return;
        _awaiting_skill_end = false;
        ++_burst_strikes;
        if (_burst_strikes < get_skill_shot_count()) {
            _burst_chain_pending = true;
        } else {
            _burst_active = false;
            _burst_chain_pending = false;
            apply_attack_speed();
        }
        return;
    }
    if (animation == ANIM_SLASH && _animation_player != nullptr && _animation_player->has_animation(ANIM_RETURN))
        _animation_player->play(ANIM_RETURN);
}

void SlashToolScene::cancel_attack(bool reset_combo) {
    // Read before the flag is cleared, because the speed is reapplied below only when a burst was
    // cut short.
    const bool was_bursting = _burst_active;
    _burst_active = false;
    _burst_chain_pending = false;
    _burst_strikes = 0;
    _awaiting_skill_end = false;
    if (reset_combo) combo_stage = 0;
    if (_cooldown_timer != nullptr) _cooldown_timer->stop();
    if (_combo_timer != nullptr) _combo_timer->stop();
    on_cancel_attack();
    set_hit_area_active(false);
    if (was_bursting) apply_attack_speed();
    finish_attack_visual();
}

bool SlashToolScene::hit_window_blocked(const std::string& animation) const {
    return animation == ANIM_RESET || animation == ANIM_RETURN || animation == ANIM_PARRY;
}

void SlashToolScene::connect_animation_finished() {
    if (_animation_player == nullptr) return;
    // The lambda makes a virtual call, so an override in a subclass receives the signal too.
    _finished_connection = _animation_player->animation_finished.connect(
        [this](const std::string& animation) { on_animation_finished(animation); }, this);
}

void SlashToolScene::disconnect_animation_finished() { _finished_connection.disconnect(); }
