// EnemyPlayerClone's attacks with its real weapon scene, driven the way the player drives it:
//
//   tool                 normal turn                               skill
//   sword, spear         stage 1, 1, 2, 2, 3 (knock-back 1, 5)     three skill strikes (knock-back 2)
//                        a dash roll or a dash opener: stage 3
//   gun, bow             a volley 0.1 / s s after the shot starts  one skill volley (gun 5, bow 3 shots)
//   staff                one bolt at the clip's end or the timer   three bolts, or the staff's own cast
//                        (whichever is first, once)                (the element crystal, a lord's summon)
//   axe, pickaxe, rod    one chop                                  -
//
// A hostile clone's gun and bow fire its own enemy shots (1 at +-4 degrees, the gatling 3 at +-6, a
// skill 5 or 3 at +-12 with x1.35 damage, a multishot bow at least 2 + its count); an allied summon
// fires the weapon's own shots at the monsters. Staff bolts always leave the staff itself.
#include <algorithm>
#include <cmath>

#include "engine/scene/animation_player.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_player_clone/enemy_player_clone.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "src/scenes/entities/player/player_tool_kind.hpp"
#include "src/scenes/tools/staff_scene/staff.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace {
// _strike writes one of these three into the weapon's hit area. The stage value also serves chops,
// generic swings and shots, not just sword stages 1 and 2.
constexpr double KNOCKBACK_STAGE = 1.0;
constexpr double KNOCKBACK_FINISHER = 5.0;
constexpr double KNOCKBACK_SKILL = 2.0;
// Both bounds are multiples of attack_range: with a range of 50 the opener needs a distance above
// 21 and up to 54. Closer than that, the normal combo starts instead.
constexpr double DASH_OPENER_FROM = 0.42;
constexpr double DASH_OPENER_TO = 1.08;
// These three are chances compared with one random draw, so 0.5 turns about half of the eligible
// turns into an opener.
constexpr double DASH_OPENER_SPEAR_LUNGE = 0.5;
constexpr double DASH_OPENER_SPEAR = 0.34;
constexpr double DASH_OPENER_SWORD = 0.38;
// Reach multiples for carrying a combo on. _finish_turn tests the first before it repeats a stage,
// _update_state_attack tests the second before it advances one. With a range of 40 they allow 42
// and 44, so a target that drifts slightly between the two tests does not break the chain.
constexpr double CHAIN_ON_FINISH = 1.05;
constexpr double CHAIN_ADVANCE = 1.1;
constexpr double VOLLEY_DELAY = 0.1;
// The fallback is the whole wait when no clip length can be read. The margin is added in either
// case, so the timer runs out a little after the clip's expected end and the animation signal
// normally comes first.
constexpr double STAFF_RELEASE_FALLBACK_SEC = 0.22;
constexpr double STAFF_RELEASE_MARGIN_SEC = 0.05;
constexpr double SHOT_AHEAD_OF_HAND = 14.0;
constexpr double SHOT_AHEAD_OF_BODY = 20.0;
// A turn never outlasts this: a weapon clip that would never end cannot hold the clone in ATTACK.
constexpr double TURN_LIMIT_SEC = 4.0;
} // namespace

// Two sources count as a burst: the tool's own flag and the clone's count of strikes still owed.
// The count keeps the burst alive after the tool has dropped its flag, so whoever ends a burst
// must zero _skill_shots_remaining as well as cancel the tool.
bool EnemyPlayerClone::is_skill_burst_active() const {
    ToolScene* t = get_current_tool();
    return t != nullptr && (t->is_skill_burst_active() || _skill_shots_remaining > 0);
}

// Gives the starting value of _skill_shots_remaining. A staff that performs its own cast gets 0,
// so that burst lasts only as long as the tool's flag. A gun or bow gets 1 because the unit is a
// volley, not a bullet.
int EnemyPlayerClone::_skill_shot_count() const {
    ToolScene* t = get_current_tool();
    if (t == nullptr) return 1;
    if (_tool_bits & PlayerToolKind::STAFF) return t->skill_uses_attack_projectiles() ? Staff::SKILL_SHOT_COUNT : 0;
    if (_tool_bits & (PlayerToolKind::GUN | PlayerToolKind::BOW)) return 1;
    if (_tool_bits & PlayerToolKind::SLASH) return 3;
    return 1;
}

// The lower limit matters because callers divide cooldowns and delays by this value and use it as
// an animation speed; zero would stall a clip forever.
double EnemyPlayerClone::_ai_attack_speed() const {
    if (ToolScene* t = get_current_tool())
        return std::max(ToolScene::MIN_ATTACK_SPEED, t->get_effective_attack_speed());
    return std::max(ToolScene::MIN_ATTACK_SPEED, get_attack_speed_multiplier());
}

// The reset clip is left out because it only restores a pose. Counted as playing, it would hold
// the turn open in _update_state_attack.
bool EnemyPlayerClone::_weapon_anim_playing() const {
    ToolScene* t = get_current_tool();
    AnimationPlayer* ap = t != nullptr ? t->get_animation_player() : nullptr;
    return ap != nullptr && ap->is_playing() && ap->get_current_animation() != ToolScene::ANIM_RESET;
}

bool EnemyPlayerClone::_body_anim_playing() const {
    return _body_anim_player != nullptr && _body_anim_player->is_playing();
}

// A clip the body lacks falls back to "attack", and if that is missing too the body keeps what it
// was doing. The speed passed in is the weapon's, so both clips run at the same rate.
void EnemyPlayerClone::_play_body(const char* clip, double s) {
    if (_body_anim_player == nullptr) return;
    if (!_body_anim_player->has_animation(clip)) clip = "attack";
    if (!_body_anim_player->has_animation(clip)) return;
    _body_anim_player->stop();
    _body_anim_player->set_speed_scale(s);
    _body_anim_player->play(clip);
}

void EnemyPlayerClone::_face_attack_target() {
    update_facing_direction();
    Node2D* t = get_player();
    if (_hand_pivot == nullptr || t == nullptr) return;
    // The aim point lies 8 units above the target's origin, since y grows downwards.
    const Vector2 d = t->get_global_position() + Vector2(0.0f, -8.0f) - _hand_pivot->get_global_position();
    float angle = d.angle();
    // Mirrored visuals flip the pivot's rotation too, so the angle is reflected first. A target
    // straight to the left gives pi, which becomes 0: the pivot stays level and the mirroring
    // points it left.
    if (visuals != nullptr && visuals->get_scale().x < 0.0f) angle = float(M_PI) - angle;
    _hand_pivot->set_rotation(angle);
}

// Every swing and shot starts here: poise, the damage of this strike, the knock-back.
void EnemyPlayerClone::_strike(double knockback) {
    _affix_try_trigger_poise_on_attack();
    ++_swings_started;
    _apply_weapon_damage();
    if (ToolScene* t = get_current_tool())
        if (HitArea2D* hit = t->get_hit_area()) hit->knockback_power = knockback;
}

// ---------------------------------------------------------------- swings

void EnemyPlayerClone::_slash(int stage) {
    ToolScene* t = get_current_tool();
    AnimationPlayer* ap = t != nullptr ? t->get_animation_player() : nullptr;
    // Without both animation players nothing could time the swing, so the base enemy's attack
    // takes the turn.
    if (ap == nullptr || _body_anim_player == nullptr) {
        EnemyNormal::_enter_state_attack();
        return;
    }
    _strike(stage >= 3 ? KNOCKBACK_FINISHER : KNOCKBACK_STAGE);
    const double s = _ai_attack_speed();
    if (Timer* cd = t->get_cooldown_timer()) {
        // Attack speed shortens the cooldown: 0.6 s at speed 1.5 becomes 0.4 s.
        cd->set_wait_time(t->get_attack_cooldown_sec(stage) / s);
        cd->start();
    }
    // The stage must be stored before play_attack_animation, which takes no stage argument.
    t->combo_stage = stage;
    // The clone counts stages in its own _combo_stage, so the tool's combo timer must not run out
    // in the middle of a chain.
    if (Timer* combo = t->get_combo_timer()) combo->stop();
    ap->set_speed_scale(s);
    t->play_attack_animation();
    // The clone's body swings one clip for every stage; only the weapon plays its stage's own animation.
    _play_body("attack", s);
}

// Plays one strike of the burst and leaves the counting to _update_state_attack, which lowers the
// count once the strike's clips have ended. Unlike _slash it starts no cooldown and has no base
// attack to fall back on.
void EnemyPlayerClone::_skill_swing() {
    ToolScene* t = get_current_tool();
    AnimationPlayer* ap = t != nullptr ? t->get_animation_player() : nullptr;
    if (ap == nullptr || _body_anim_player == nullptr) return;
    _strike(KNOCKBACK_SKILL);
    const double s = _ai_attack_speed();
    ap->set_speed_scale(s);
    if (Timer* combo = t->get_combo_timer()) combo->stop();
    t->play_skill_animation();
    _play_body("attack", s);
}

void EnemyPlayerClone::_chop_swing() {
    ToolScene* t = get_current_tool();
    AnimationPlayer* ap = t != nullptr ? t->get_animation_player() : nullptr;
    if (ap == nullptr || _body_anim_player == nullptr) {
        EnemyNormal::_enter_state_attack();
        return;
    }
    _strike(KNOCKBACK_STAGE);
    const double s = _ai_attack_speed();
    if (Timer* cd = t->get_cooldown_timer()) cd->start();
    ap->set_speed_scale(s);
    t->play_attack_animation();
    _play_body("attack", s);
}

void EnemyPlayerClone::_generic_swing() {
    ToolScene* t = get_current_tool();
    AnimationPlayer* ap = t != nullptr ? t->get_animation_player() : nullptr;
    // This path plays the attack clip directly on the animation player, so the clip itself must
    // exist, not just the player.
    if (ap == nullptr || !ap->has_animation(ToolScene::ANIM_ATTACK)) {
        EnemyNormal::_enter_state_attack();
        return;
    }
    _strike(KNOCKBACK_STAGE);
    const double s = _ai_attack_speed();
    if (Timer* cd = t->get_cooldown_timer()) cd->start();
    ap->set_speed_scale(s);
    ap->play(ToolScene::ANIM_ATTACK);
    _play_body("attack", s);
}

// ---------------------------------------------------------------- shots

void EnemyPlayerClone::_channel_cast() {
    _face_attack_target();
    const double s = _ai_attack_speed();
    _play_body("shoot", s);
    if (ToolScene* t = get_current_tool())
        if (AnimationPlayer* ap = t->get_animation_player()) ap->set_speed_scale(s);
}

// Starts a shot but fires nothing: the projectile comes later, from on_staff_release for a staff
// or from _release_volley for the rest. _update_state_attack counts both delays down.
void EnemyPlayerClone::_shot(bool skill) {
    ToolScene* t = get_current_tool();
    if (t == nullptr) return;
    _strike(KNOCKBACK_STAGE);
    const double s = _ai_attack_speed();
    _play_body("shoot", s);
    if (AnimationPlayer* ap = t->get_animation_player()) {
        ap->set_speed_scale(s);
        if (ap->has_animation("shoot")) {
            ap->stop();
            ap->play("shoot");
        } else {
            t->play_attack_animation();
        }
    }
    if (Timer* cd = t->get_cooldown_timer()) cd->start();
    // The pending flags tell _update_state_attack that a projectile is still owed, so a very short
    // clip cannot end the turn before the release.
    _ranged_shot_pending = true;
    if (skill) _skill_ranged_volley_pending = true;
    if (_tool_bits & PlayerToolKind::STAFF) {
        _staff_release_is_skill = skill;
        _schedule_staff_release(s);
    } else {
        _volley_is_skill = skill;
        // At speed 2 the volley leaves after 0.05 s. The inner limit caps the wait at 1 s.
        _volley_timer = VOLLEY_DELAY / std::max(0.1, s);
    }
}

// Gives each shot a new token and forgets the consumed one, so this shot can be released exactly
// once. The wait is the clip's length at the current speed plus the margin: a 0.6 s clip at speed
// 1.5 gives 0.45 s.
void EnemyPlayerClone::_schedule_staff_release(double s) {
    ++_staff_volley_token;
    _staff_shot_release_consumed_token = -1;
    ToolScene* t = get_current_tool();
    AnimationPlayer* ap = t != nullptr ? t->get_animation_player() : nullptr;
    double wait = STAFF_RELEASE_FALLBACK_SEC;
    if (ap != nullptr) {
        // Same order of preference as in _shot, so the length belongs to the clip that was started
        // there.
        const char* clip = ap->has_animation("shoot") ? "shoot" : ToolScene::ANIM_ATTACK;
        if (auto anim = ap->get_animation(clip)) wait = anim->get_length() / std::max(0.1, s);
    }
    _staff_release_timer = wait + STAFF_RELEASE_MARGIN_SEC;
}

// Reached from the weapon's finished signal and from the fallback timer. The first to arrive
// consumes the token and the second returns without firing.
void EnemyPlayerClone::on_staff_release(const std::string& animation, int token) {
    if (animation != ToolScene::ANIM_ATTACK && animation != "shoot") return;
    if (token != _staff_volley_token) {
        // A release for an older shot fires nothing and only stops the waiting. A token from the
        // future is ignored outright.
        if (token < _staff_volley_token) {
            _ranged_shot_pending = false;
            _skill_ranged_volley_pending = false;
        }
        return;
    }
    if (token == _staff_shot_release_consumed_token) return;
    _staff_shot_release_consumed_token = token;
    // The fallback is switched off here, since the bolt is about to be handled.
    _staff_release_timer = -1.0;
    _staff_skill_shot_interval = 0.0;
    _fire_staff_bolt(_staff_release_is_skill);
}

void EnemyPlayerClone::_fire_staff_bolt(bool skill) {
    if (!is_inside_tree() || is_queued_for_deletion()) return;
    // The flags drop before the checks, so a refused bolt does not leave the turn waiting for it.
    _ranged_shot_pending = false;
    _skill_ranged_volley_pending = false;
    ToolScene* t = get_current_tool();
    // Guns and bows can get here too, because the finished signal is connected for each ranged
    // tool scene; the staff test turns them away.
    if (active_state != State::ATTACK || t == nullptr || !(_tool_bits & PlayerToolKind::STAFF)) return;
    if (t->is_skill_burst_active() && !t->skill_uses_attack_projectiles()) return;
    t->shoot_projectile();
    ++_shots_fired;
    if (!skill) return;
    ++_staff_skill_shots_fired;
    _staff_skill_shot_interval = 0.0;
    // The last bolt cancels the tool's burst, but _skill_shots_remaining still holds its count.
    // The burst therefore reads as active until that count is zeroed, which _staff_skill_volley
    // does when it closes the turn.
    if (_staff_skill_shots_fired >= Staff::SKILL_SHOT_COUNT) t->cancel_attack(false);
}

// Paces the bolts of a staff skill. The first comes from the release started by _shot; later ones
// are fired here directly, so they play no new body clip and do not count as swings.
void EnemyPlayerClone::_staff_skill_volley(double delta) {
    ToolScene* t = get_current_tool();
    if (_staff_skill_shots_fired >= Staff::SKILL_SHOT_COUNT) {
        if (t != nullptr) t->cancel_attack(false);
        _skill_shots_remaining = 0;
        _finish_turn();
        return;
    }
    _staff_skill_shot_interval += delta;
    if (_staff_skill_shots_fired == 0) {
        // The first bolt waits for its release; a late one still comes, the flags stop waiting.
        if ((_ranged_shot_pending || _skill_ranged_volley_pending) &&
            _staff_skill_shot_interval >= STAFF_RELEASE_GIVE_UP_SEC) {
            _ranged_shot_pending = false;
            _skill_ranged_volley_pending = false;
        }
        return;
    }
    // The gap shrinks with attack speed, like the clips do.
    if (_staff_skill_shot_interval < STAFF_SKILL_BOLT_GAP_SEC / std::max(0.1, _ai_attack_speed())) return;
    _staff_skill_shot_interval = 0.0;
    _face_attack_target();
    _fire_staff_bolt(true);
}

// Runs when _volley_timer expires. The state and target are checked again because either may have
// changed since the shot began.
void EnemyPlayerClone::_release_volley(bool skill) {
    _ranged_shot_pending = false;
    _skill_ranged_volley_pending = false;
    ToolScene* t = get_current_tool();
    if (!is_inside_tree() || active_state != State::ATTACK || t == nullptr || get_player() == nullptr) return;
    // Spends one volley of the burst and cancels the tool's skill at zero. Both the summon's path
    // and the fan call it after firing.
    auto use_skill_shot = [this, t, skill]() {
        if (!skill) return;
        if (_skill_shots_remaining > 0) --_skill_shots_remaining;
        if (_skill_shots_remaining == 0) t->cancel_attack(false);
    };
    if (_role == Role::JUSTICE_SUMMON) {
        t->shoot_projectile();
        ++_shots_fired;
        use_skill_shot();
        return;
    }
    const bool gun = (_tool_bits & PlayerToolKind::GUN) != 0;
    int count = 1;
    double half = NORMAL_FAN_HALF_ANGLE_DEG, factor = 1.0;
    if (skill) {
        count = gun ? 5 : 3;
        half = FAN_HALF_ANGLE_DEG;
        factor = SKILL_SHOT_DAMAGE_FACTOR;
    } else if (gun && _loadout_weapon && _loadout_weapon->is_gatling()) {
        count = 3;
        half = GATLING_FAN_HALF_ANGLE_DEG;
    }
    // Multishot only ever raises the count. A stored count of 4 gives 6 arrows; a count of 0 gives
    // 2 on a normal shot, while a skill keeps its 3. The clamp limits the result to 18.
    if (!gun && _loadout_weapon && _loadout_weapon->has_legendary_multishot())
        count =
            std::max<int>(count, int(2 + std::clamp<int64_t>(_loadout_weapon->get_legendary_multishot_count(), 0, 16)));
    _fire_fan(count, half, factor);
    use_skill_shot();
}

// Aim and damage are taken once for the whole fan, so its shots share one centre line and deal
// equal base damage.
void EnemyPlayerClone::_fire_fan(int count, double half_deg, double damage_factor) {
    const Vector2 aim = get_effective_aim();
    const int64_t damage = _get_defender_hit_base_damage(damage_factor);
    for (int i = 0; i < count; ++i)
        _fire_shot(aim.rotated(float(fan_angle_deg(i, count, half_deg) * M_PI / 180.0)), damage);
}

// Spreads the shots evenly from edge to edge: 5 shots at 12 degrees leave at -12, -6, 0, 6 and 12.
// A single shot goes straight, which also avoids dividing by zero. An even count has no shot in
// the middle.
double EnemyPlayerClone::fan_angle_deg(int index, int count, double half_deg) {
    if (count <= 1) return 0.0;
    return -half_deg + 2.0 * half_deg * double(index) / double(count - 1);
}

void EnemyPlayerClone::_fire_shot(Vector2 dir, int64_t damage) {
    Node* parent = get_parent();
    if (parent == nullptr) return;
    // A direction too short to normalize is replaced by the current aim.
    if (dir.length_squared() < 1e-6f) dir = get_effective_aim();
    dir = dir.normalized();
    auto shot = std::make_unique<EnemyProjectile>();
    shot->direction = dir;
    shot->speed = (_tool_bits & PlayerToolKind::GUN) ? GUN_SHOT_SPEED : BOW_SHOT_SPEED;
    shot->damage = damage;
    shot->lifetime = 2.0;
    shot->set_source_enemy(this);
    const Vector2 from = _hand_pivot != nullptr ? _hand_pivot->get_global_position() + dir * float(SHOT_AHEAD_OF_HAND)
                                                : get_global_position() + dir * float(SHOT_AHEAD_OF_BODY);
    // The shot becomes the clone's sibling, so it does not move along with the clone. Ownership
    // passes to the tree here, and its global position is set only once it has a parent.
    EnemyProjectile* added = parent->add_child(std::move(shot));
    added->set_global_position(from);
    ++_shots_fired;
    if (HitArea2D* hit = added->get_hit_area()) WeaponAiWielderUtil::assign_weapon_hit_source(hit, this);
    if (Area2D* area = added->get_shot_area()) {
        // A shot hits only the clone's side's foes.
        const uint32_t foes = _role == Role::JUSTICE_SUMMON ? PhysicsLayers::PLAYER_HURT : PhysicsLayers::ENEMY_HURT;
        // Despite its name, foes holds the layer being removed from the mask; the mask's other
        // bits stay as they were.
        area->set_collision_mask(area->get_collision_mask() & ~foes);
    }
}

// ---------------------------------------------------------------- the ATTACK state

bool EnemyPlayerClone::_wants_dash_opener() {
    ToolScene* t = get_current_tool();
    if (t == nullptr || get_player() == nullptr || _is_ranged_loadout || is_skill_burst_active()) return false;
    if (!(_tool_bits & PlayerToolKind::SLASH) || _skill_wanted_now()) return false;
    const double d = distance_to_player();
    if (!(d > attack_range * DASH_OPENER_FROM && d <= attack_range * DASH_OPENER_TO)) return false;
    double chance = DASH_OPENER_SWORD;
    if (_tool_bits & PlayerToolKind::SPEAR)
        chance = _loadout_weapon && _loadout_weapon->has_legendary_spear_lunge() ? DASH_OPENER_SPEAR_LUNGE
                                                                                 : DASH_OPENER_SPEAR;
    return _rng.randf() < chance;
}

// Picks the turn's action in a fixed order: a running burst, a forced dash strike, a rolled
// opener, then the weapon's normal attack. _finish_turn also comes through here when it repeats a
// combo stage, so an opener may be rolled in mid-chain.
void EnemyPlayerClone::_enter_state_attack() {
    stop_movement();
    _set_ai_sprinting(false);
    _affix_try_trigger_poise_on_attack();
    attack_cooldown = attack_speed / get_attack_speed_multiplier();
    _attack_elapsed = 0.0;
    // With a weapon in hand the base body's hit area stays off, so one attack does not strike
    // through both.
    if (hit_area != nullptr && get_current_tool() != nullptr) hit_area->enabled(false);
    _face_attack_target();
    ToolScene* t = get_current_tool();
    if (t == nullptr) {
        EnemyNormal::_enter_state_attack();
        return;
    }
    if (is_skill_burst_active()) {
        if (_tool_bits & PlayerToolKind::SLASH)
            _skill_swing();
        else if ((_tool_bits & PlayerToolKind::STAFF) && !t->skill_uses_attack_projectiles())
            _channel_cast();
        else if (_tool_bits & PlayerToolKind::RANGED)
            _shot(true);
        else
            _generic_swing();
        return;
    }
    const bool slash = (_tool_bits & PlayerToolKind::SLASH) != 0 && !_is_ranged_loadout;
    if (_force_dash_attack && slash) {
        _force_dash_attack = false;
        _combo_stage = 3;
        _slash(3);
        return;
    }
    // Cleared even when the weapon cannot slash, or the request would survive into a later turn.
    _force_dash_attack = false;
    if (slash && _wants_dash_opener()) {
        _combo_stage = 3;
        _slash(3);
        return;
    }
    if (_tool_bits & PlayerToolKind::SLASH) {
        // A fresh combo starts at 0 and becomes 1; a repeated stage keeps its number.
        _combo_stage = std::max(1, _combo_stage);
        _slash(_combo_stage);
    } else if (_is_ranged_loadout || (_tool_bits & PlayerToolKind::RANGED)) {
        _shot(false);
    } else if (_tool_bits & PlayerToolKind::CHOP) {
        _chop_swing();
    } else {
        _generic_swing();
    }
}

// Returns false with the clone's state untouched when there is no tool or it refuses the burst.
// The count is set before any strike, since the strike paths read it.
bool EnemyPlayerClone::begin_skill_attack() {
    ToolScene* t = get_current_tool();
    if (t == nullptr || !t->try_start_skill_burst()) return false;
    _skill_shots_remaining = _skill_shot_count();
    _staff_skill_shots_fired = 0;
    _ranged_shot_pending = false;
    _skill_ranged_volley_pending = false;
    _staff_skill_shot_interval = 0.0;
    _combo_stage = 0;
    _pending_combo_chain = false;
    _apply_weapon_damage();
    // Already attacking, the first strike starts right here and cuts off the current one. From
    // another state, switch_state leads to _enter_state_attack, which finds the burst active and
    // makes the same choice.
    if (active_state == State::ATTACK) {
        _affix_try_trigger_poise_on_attack();
        _face_attack_target();
        if (_tool_bits & PlayerToolKind::SLASH)
            _skill_swing();
        else if ((_tool_bits & PlayerToolKind::STAFF) && !t->skill_uses_attack_projectiles())
            _channel_cast();
        else if (_tool_bits & PlayerToolKind::RANGED)
            _shot(true);
        else
            _generic_swing();
    } else {
        switch_state(State::ATTACK);
    }
    return true;
}

// Runs the release timers first, then the time limit, then a wanted skill, and only then the
// weapon's own rules for ending or continuing. Each branch returns, so at most one follow-up
// starts per update.
void EnemyPlayerClone::_update_state_attack(double delta) {
    update_attack_cooldown(delta);
    ToolScene* t = get_current_tool();
    if (t == nullptr) {
        EnemyNormal::_update_state_attack(delta);
        return;
    }
    _attack_elapsed += delta;
    if (_volley_timer >= 0.0) {
        _volley_timer -= delta;
        if (_volley_timer <= 0.0) {
            _volley_timer = -1.0;
            _release_volley(_volley_is_skill);
            // A release may change the state, and the rest of this update would then act on a turn
            // that is over.
            if (active_state != State::ATTACK) return;
        }
    }
    if (_staff_release_timer >= 0.0) {
        _staff_release_timer -= delta;
        if (_staff_release_timer <= 0.0) {
            _staff_release_timer = -1.0;
            // The timer passes the attack clip's name so that it gets through the name check,
            // whichever clip was really playing.
            on_staff_release(ToolScene::ANIM_ATTACK, _staff_volley_token);
            if (active_state != State::ATTACK) return;
        }
    }
    if (_attack_elapsed > TURN_LIMIT_SEC) {
        _skill_shots_remaining = 0;
        t->cancel_attack(false);
        _finish_turn();
        return;
    }
    const bool burst = is_skill_burst_active();
    if (!burst && _skill_wanted_now() && begin_skill_attack()) return;
    const bool playing = _weapon_anim_playing() || _body_anim_playing();
    const bool pending = _ranged_shot_pending || _skill_ranged_volley_pending;

    if (burst && (_tool_bits & PlayerToolKind::SLASH)) {
        if (playing) return;
        // Lowered after a strike has ended: 3 becomes 2 and 1 with a new swing each time, then 0
        // closes the burst, giving three strikes.
        if (_skill_shots_remaining > 0) --_skill_shots_remaining;
        // A burst goes on only while the target stays within the weapon's skill reach.
        const bool in_reach = distance_to_player() <= attack_range * AI_SKILL_CAST_RANGE_MELEE_MULT;
        if (_skill_shots_remaining > 0 && target_is_enemy() && in_reach) {
            _face_attack_target();
            _skill_swing();
            return;
        }
        _skill_shots_remaining = 0;
        t->cancel_attack(false);
        _apply_weapon_damage();
        switch_state(State::IDLE);
        return;
    }
    // A channelled skill ends in its own time; until then only the time limit above can close the
    // turn.
    if (t->is_channel_skill_active()) return;
    if (burst && (_tool_bits & PlayerToolKind::STAFF) && t->skill_uses_attack_projectiles()) {
        _staff_skill_volley(delta);
        return;
    }
    if (burst && (_is_ranged_loadout || (_tool_bits & PlayerToolKind::STAFF))) {
        // Both must be over: the projectile has to be out and the clips finished.
        if (pending || playing) return;
        if (_skill_shots_remaining > 0) {
            _shot(true);
            return;
        }
        t->cancel_attack(false);
        _finish_turn();
        return;
    }
    if (_is_ranged_loadout) {
        if (pending || playing) return;
        _finish_turn();
        return;
    }
    if (_tool_bits & PlayerToolKind::SLASH) {
        if (playing) return;
        // Second half of a repeated stage: the flag set by _finish_turn is used up here and the
        // next stage follows within the same state.
        if (_pending_combo_chain && _combo_stage < 3 && target_is_enemy() &&
            distance_to_player() <= attack_range * CHAIN_ADVANCE) {
            _pending_combo_chain = false;
            ++_combo_stage;
            _slash(_combo_stage);
            return;
        }
        _finish_turn();
        return;
    }
    if (playing) return;
    _finish_turn();
}

// Ends a turn or carries the combo on. With the target in reach, stage 1 finishes, re-enters as
// stage 1 with the chain flag set, then advances to 2, which repeats likewise before 3; that
// yields 1, 1, 2, 2, 3. Stage 3 or a target out of reach resets to idle.
void EnemyPlayerClone::_finish_turn() {
    const bool slash = (_tool_bits & PlayerToolKind::SLASH) != 0 && !_is_ranged_loadout;
    if (slash && (_combo_stage == 1 || _combo_stage == 2) && target_is_enemy() &&
        distance_to_player() <= attack_range * CHAIN_ON_FINISH) {
        _pending_combo_chain = true;
        switch_state(State::ATTACK);
        return;
    }
    _combo_stage = 0;
    _pending_combo_chain = false;
    switch_state(State::IDLE);
}

// Drops whatever the turn still owed: a negative timer means off, so a volley not yet released is
// lost. The combo stage and chain flag are left alone because a repeated stage needs them.
void EnemyPlayerClone::exit_attack_state() {
    if (hit_area != nullptr) hit_area->enabled(false);
    _apply_weapon_damage();
    _force_dash_attack = false;
    _staff_skill_shot_interval = 0.0;
    _ranged_shot_pending = false;
    _skill_ranged_volley_pending = false;
    _volley_timer = -1.0;
    _staff_release_timer = -1.0;
    ToolScene* t = get_current_tool();
    // A channelled skill may outlive the turn, so it is not cancelled here.
    if (t != nullptr && !t->is_channel_skill_active()) t->cancel_attack(false);
    if (_hand_pivot != nullptr) _hand_pivot->set_rotation(0.0f);
}

// Clears a burst whose ATTACK state has ended, for instance after an interruption between strikes.
// Without it the leftover count would keep is_skill_burst_active true. With no burst it only drops
// stale pending flags, and a channelled skill is left running.
void EnemyPlayerClone::_clear_orphaned_skill_burst() {
    ToolScene* t = get_current_tool();
    if (t == nullptr || t->is_channel_skill_active()) return;
    if (!is_skill_burst_active()) {
        _ranged_shot_pending = false;
        _skill_ranged_volley_pending = false;
        return;
    }
    if (active_state == State::ATTACK) return;
    _ranged_shot_pending = false;
    _skill_ranged_volley_pending = false;
    _skill_shots_remaining = 0;
    _staff_skill_shots_fired = 0;
    _staff_skill_shot_interval = 0.0;
    t->cancel_attack(false);
    _apply_weapon_damage();
}
