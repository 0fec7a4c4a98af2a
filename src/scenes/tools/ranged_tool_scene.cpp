/*
 * Runs the shot cycle that ranged tools share: attack is played, its end fires the shot, and
 * during a skill burst the same end counts the shot and offers the next. try_start_skill_burst
 * opens the burst, play_attack_animation marks a shot as awaited, count_burst_shot settles it, and
 * the caller takes the offer with consume_burst_chain before playing again. cancel_attack drops
 * the burst state at once. Item values enter through apply_stats, which sets speed, projectile
 * scene and scale.
 */
#include "src/scenes/tools/ranged_tool_scene.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/timer.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/scenes/effects/projectile_pool.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

void RangedToolScene::apply_stats() {
    if (!current_tool_data) {
        apply_attack_speed();
        return;
    }
    const ItemDataTool& item = *current_tool_data;
    const double speed = item.get_effective_attack_speed();
    _attack_speed = std::isfinite(speed) && speed > 0.0 ? std::max(MIN_ATTACK_SPEED, speed) : MIN_ATTACK_SPEED;
    if (!item.projectile_scene.empty()) {
        if (SceneRegistry::has(item.projectile_scene)) {
            projectile_scene = item.projectile_scene;
        } else if (!_warned_projectile_scene) {
            _warned_projectile_scene = true;
            push_warning("RangedToolScene: item \"" + item.name + "\" names no projectile scene \"" +
                         item.projectile_scene + "\"; the tool's own is kept.");
        }
    }
    const float s = float(get_stats_scale(item));
    set_scale(Vector2(s, s));
    apply_attack_speed();
}

double RangedToolScene::get_stats_scale(const ItemDataTool& item) const {
    const double r = item.get_effective_range_multiplier();
    return std::isfinite(r) && r > 0.0 ? r : 1.0;
}

bool RangedToolScene::can_use_skill() const {
    // Refusing during a burst keeps try_start_skill_burst from resetting the count halfway
    // through.
    if (_skill_burst_active || !current_tool_data) return false;
    return WeaponAiWielderUtil::can_use_weapon_skill(get_wielder(), current_tool_data.get());
}

bool RangedToolScene::try_start_skill_burst() {
    if (!can_use_skill()) return false;
    _skill_burst_active = true;
    _skill_shots_fired = 0;
    _pending_burst_chain = false;
    _awaiting_burst_anim_finish = false;
    WeaponAiWielderUtil::notify_weapon_skill_used(get_wielder(), current_tool_data.get(), skill_cooldown);
    return true;
}

bool RangedToolScene::consume_burst_chain() {
    if (!_pending_burst_chain) return false;
    // Reading clears the flag, so a counted shot allows at most one follow-up.
    _pending_burst_chain = false;
    return true;
}

void RangedToolScene::play_attack_animation() {
    if (_skill_burst_active) _awaiting_burst_anim_finish = true;
    if (_animation_player == nullptr || !_animation_player->has_animation(ANIM_ATTACK)) return;
    // Stopping first makes an attack that is still running begin again from its start.
    _animation_player->stop();
    _animation_player->play(ANIM_ATTACK);
}

void RangedToolScene::count_burst_shot() {
    // With the default count of 3, the first two ends bring the count to 1 and 2 and set the
    // chain; the third brings it to 3 and closes the burst. Clearing the awaited flag keeps one
    // attack from counting twice.
    if (!_skill_burst_active || !_awaiting_burst_anim_finish) return;
    _awaiting_burst_anim_finish = false;
    ++_skill_shots_fired;
    if (_skill_shots_fired < get_skill_shot_count()) {
        _pending_burst_chain = true;
    } else {
        _skill_burst_active = false;
        _pending_burst_chain = false;
    }
}

void RangedToolScene::on_animation_finished(const std::string& animation) {
    if (animation != ANIM_ATTACK) return;
    // The shot goes before the count, because counting the last one clears _skill_burst_active and
    // shoot_projectile would no longer find the burst running.
    shoot_projectile();
    count_burst_shot();
}

void RangedToolScene::cancel_attack(bool reset_shot_streak) {
    _skill_burst_active = false;
    _pending_burst_chain = false;
    _skill_shots_fired = 0;
    _awaiting_burst_anim_finish = false;
    if (reset_shot_streak) _normal_shot_count = 0;
    if (_cooldown_timer != nullptr) _cooldown_timer->stop();
    finish_attack_visual();
}

void RangedToolScene::connect_animation_finished() {
    // The animation player has to be in place before this call; without one nothing is connected,
    // and the end of attack fires no shot through this handler.
    if (_animation_player == nullptr) return;
    _finished_connection = _animation_player->animation_finished.connect(
        [this](const std::string& animation) { on_animation_finished(animation); }, this);
}

void RangedToolScene::disconnect_animation_finished() { _finished_connection.disconnect(); }

Node2D* RangedToolScene::add_spawn_marker(Vector2 at) {
    _spawn = make_child<Node2D>();
    _spawn->set_name("Spawn");
    _spawn->set_position(at);
    return _spawn;
}

Vector2 RangedToolScene::_get_spawn_global() const {
    return _spawn != nullptr ? _spawn->get_global_position() : get_global_position();
}

void RangedToolScene::_play_shoot_sfx() {
    if (auto* audio = autoload<AudioManager>()) audio->play_player_attack_sfx(this, current_tool_data.get());
}

std::unique_ptr<Node> RangedToolScene::make_projectile() const {
    // Callers have to expect null when no scene is set; the unique_ptr makes them the owner of a
    // shot they do get.
    if (projectile_scene.empty()) return nullptr;
    return ProjectilePool::acquire_in(get_tree(), projectile_scene);
}
