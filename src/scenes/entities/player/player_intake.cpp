// The player's side of being hit: intake with the armour affix hooks in their fixed order (shield,
// poise and super armour, holy revive, damage, thorns), HURT and DEAD, invincibility with its blink,
// knock-back, healing and lifesteal, and the fall into the void.
#include <cmath>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/cpu_particles_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_affix_links.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scripts/game_camera.hpp"

namespace {
// Invincibility windows with a total of at least this many seconds use the long, deeper blink;
// shorter ones use the short values. The low values are the alpha at the bottom of a blink.
constexpr double kBlinkLongTotal = 2.0;
constexpr double kBlinkLongPeriod = 0.24;
constexpr double kBlinkLongLow = 0.35;
constexpr double kBlinkShortPeriod = 0.16;
constexpr double kBlinkShortLow = 0.5;
constexpr float kHurtCameraShake = 2.0f;
} // namespace

// Suppressed means that a hit still costs health but does not push the body into HURT, so the
// action under way goes on.
bool Player::_is_hurt_suppressed() const {
    if (active_state == STATE::ATTACK) {
        // The weapon skill's super armour: swords, spears, bows and staffs (guns give none).
        ToolScene* t = get_current_tool();
        if (t && (_tool_bits & (PlayerToolKind::SLASH | PlayerToolKind::BOW | PlayerToolKind::STAFF)) &&
            t->is_skill_burst_active())
            return true;
    }
    // Poise is asked in whatever state the body is, also when the attack test above did not apply.
    return PlayerAffixLinks::has_active_poise();
}

void Player::take_damage(int64_t amount, double invincible_time, bool ignore_invincible, Node* attacker) {
    // A roll avoids the hit completely, even with ignore_invincible set; that flag overrides just
    // the timed window checked below.
    if (active_state == STATE::ROLL || active_state == STATE::DEAD) return;
    if (!health_component || health_component->get_current_health() <= 0) return;
    if (!can_take_damage && !ignore_invincible) return;

    PlayerArmourAffixHooks* affixes = PlayerAffixLinks::armour_affixes();
    // The id is taken now because the attacker may be freed while the hooks and the damage run. It
    // is turned back into a node further down, right before use.
    const ObjectID attacker_id = attacker ? attacker->get_instance_id() : ObjectID();
    // The affix hooks see the raw amount first and may reduce it to nothing; everything below
    // works with what they let through.
    const int64_t incoming = affixes ? affixes->process_incoming_damage(this, amount) : amount;
    if (incoming <= 0) {
        // A hit swallowed by the shield gives the fixed HIT_INVINCIBLE_SEC window in place of the
        // caller's time. No HURT, damage number or vibration follows.
        if (affixes && affixes->consume_shield_block()) start_invincibility(HIT_INVINCIBLE_SEC);
        return;
    }
    // Must be read before switch_state: once HURT has replaced ATTACK, the super armour test could
    // no longer succeed.
    const bool suppressed = _is_hurt_suppressed();
    const int64_t hp_before = health_component->get_current_health();
    // Works out the loss beforehand, so a lethal hit can be caught before it lands. With 30
    // health, a computed loss of 35 asks for the revive and one of 20 does not.
    const int64_t effective = health_component->compute_damage_taken(incoming);
    // When the revive steps in, the rest of the hit is dropped: no damage is applied, and no
    // invincibility is started from here.
    if (hp_before > 0 && effective >= hp_before && affixes && affixes->try_holy_revive(this)) return;

    const ObjectID self_id = get_instance_id();
    // HURT comes before the damage, so that a switch to DEAD made while the damage is applied is
    // not overwritten by HURT.
    if (!suppressed) switch_state(STATE::HURT);
    health_component->take_damage(incoming);
    // Applying damage can run handlers that free this body. The id lives on the stack, so this
    // test touches no member of an object that may be gone.
    if (!ObjectDB::is_valid(self_id)) return;
    // The real loss is measured from the health itself, so the number shown and the thorns hook
    // follow what was lost, not what was aimed at the body.
    const int64_t dealt = hp_before - health_component->get_current_health();
    if (dealt > 0) {
        DamageFloaterUtil::spawn_damage(this, damage_spawning_point, dealt, false);
        if (auto* settings = autoload<GameSettings>()) settings->vibrate_player_hurt();
        if (affixes) {
            // Null when the attacker died or was freed in the meantime, or when there was none.
            Node* live_attacker = dynamic_cast<Node*>(ObjectDB::get_instance(attacker_id));
            affixes->on_player_damaged(this, dealt, live_attacker);
        }
    }
    change_health_bar_value(health_component->get_current_health());
    // Also runs when no health was lost. start_invincibility will not shorten a window that is
    // already running.
    if (invincible_time > 0.0) start_invincibility(invincible_time);
}

// The variant that skips process_incoming_damage and compute_damage_taken. Poise, super armour and
// the holy revive still apply, but no attacker is passed and on_player_damaged is not called.
void Player::take_true_damage(int64_t amount, double invincible_time, bool ignore_invincible) {
    if (active_state == STATE::ROLL || active_state == STATE::DEAD) return;
    if (!can_take_damage && !ignore_invincible) return;
    if (amount <= 0 || !health_component || health_component->get_current_health() <= 0) return;
    const bool suppressed = _is_hurt_suppressed();
    const int64_t hp_before = health_component->get_current_health();
    PlayerArmourAffixHooks* affixes = PlayerAffixLinks::armour_affixes();
    // The amount is compared with health directly, since nothing reduces it here: 40 damage
    // against 40 health already counts as lethal.
    if (amount >= hp_before && affixes && affixes->try_holy_revive(this)) return;
    const ObjectID self_id = get_instance_id();
    if (!suppressed) switch_state(STATE::HURT);
    health_component->take_true_damage(amount);
    if (!ObjectDB::is_valid(self_id)) return;
    const int64_t dealt = hp_before - health_component->get_current_health();
    if (dealt > 0) {
        DamageFloaterUtil::spawn_damage(this, damage_spawning_point, dealt, false);
        if (auto* settings = autoload<GameSettings>()) settings->vibrate_player_hurt();
    }
    change_health_bar_value(health_component->get_current_health());
    if (invincible_time > 0.0) start_invincibility(invincible_time);
}

// ------------------------------------------------------------------------------------------------ invincibility

void Player::start_invincibility(double t) {
    if (t <= 0.0) return;
    // A running window can be replaced by a longer one but not cut short, and times do not add up.
    // With 1.5 s left, a request for 1.0 s is ignored and one for 2.0 s makes it 2.0 s.
    if (_invincibility_remaining_sec > 0.0 && _invincibility_remaining_sec >= t) return;
    can_take_damage = false;
    _invincibility_remaining_sec = t;
    // The total is kept beside the remaining time because the blink derives its phase and its
    // depth from it.
    _invincibility_total_sec = t;
    // Starts from full opacity, which is also the value of the blink at phase zero; a window
    // replaced in mid-fade does not carry its old alpha over.
    if (visuals) {
        Color c = visuals->get_modulate();
        c.a = 1.0f;
        visuals->set_modulate(c);
    }
}

void Player::_end_invincibility() {
    _invincibility_remaining_sec = 0.0;
    can_take_damage = true;
    _invincibility_total_sec = 0.0;
    // The blink may stop at any alpha, so opacity has to be put back or the body would stay half
    // transparent.
    if (visuals) {
        Color c = visuals->get_modulate();
        c.a = 1.0f;
        visuals->set_modulate(c);
    }
}

void Player::_update_invincibility(double delta) {
    if (_invincibility_remaining_sec <= 0.0) return;
    // The window does not run down while the tree is paused.
    if (get_tree() && get_tree()->is_paused()) return;
    _invincibility_remaining_sec -= delta;
    if (_invincibility_remaining_sec <= 0.0) {
        _end_invincibility();
        return;
    }
    const double elapsed = _invincibility_total_sec - _invincibility_remaining_sec;
    // Chosen by the total and not by the time left, so a long window keeps its deep blink to the
    // end.
    const bool deep = _invincibility_total_sec >= kBlinkLongTotal;
    const double period = deep ? kBlinkLongPeriod : kBlinkShortPeriod;
    const double half = period / 2.0;
    const double low = deep ? kBlinkLongLow : kBlinkShortLow;
    const double phase = std::fmod(elapsed, period);
    // A triangle wave: t climbs from 0 to 1 in the first half of the period and falls back in the
    // second. In a short blink, 0.20 s elapsed gives phase 0.04, t 0.5 and alpha 0.75; in a long
    // one, 0.12 s gives t 1 and alpha 0.35.
    const double t = phase < half ? phase / half : (period - phase) / half;
    if (visuals) {
        // The current colour is read and just its alpha replaced, so a tint set elsewhere survives
        // the blink.
        Color c = visuals->get_modulate();
        c.a = float(1.0 + (low - 1.0) * t);
        visuals->set_modulate(c);
    }
}

void Player::_restore_hurt_area_vulnerability() {
    if (!_hurt_area) return;
    // Opens the hurt area in both directions, for detecting and for being detected, and then
    // enables its shape; with the shape disabled the two flags would have no effect.
    _hurt_area->set_monitoring(true);
    _hurt_area->set_monitorable(true);
    if (_hurt_collision) _hurt_collision->set_disabled(false);
}

// ------------------------------------------------------------------------------------------------ push

void Player::knock_back(Vector2 source_position, double power) {
    if (active_state == STATE::ROLL) return;
    const Vector2 to_source = source_position - get_global_position();
    auto* settings = autoload<GameSettings>();
    // Without a settings service, particles count as enabled.
    if (hit_gpu_particles && (settings == nullptr || settings->is_particles_enabled())) {
        // to_source points at the source of the hit, so half a turn makes the particles spray away
        // from it.
        hit_gpu_particles->set_rotation(to_source.angle() + float(Math::PI));
        hit_gpu_particles->restart();
    }
    const Vector2 dir = to_source.normalized();
    // Replaces the earlier push instead of adding to it. The minus turns the direction away from
    // the source: a source to the right, direction (1, 0), pushes left by PUSHBACK_BASE times
    // power.
    pushback_force = dir * float(-PUSHBACK_BASE * power);
}

// ------------------------------------------------------------------------------------------------ HURT, DEAD

void Player::_enter_hurt() {
    speed = _effective_move_speed(SPEED_WALK);
    if (animation_player) {
        animation_player->set_speed_scale(1.0);
        // Stopped first so that "hit" begins again from its start even if it was already playing.
        animation_player->stop();
        animation_player->play("hit");
    }
    GameCamera::shake(kHurtCameraShake);
    if (auto* events = autoload<GameEvents>()) events->emit_engine_freeze();
    hit.emit();
    if (auto* audio = autoload<AudioManager>()) audio->play_player_hurt_sfx();
}

void Player::_update_hurt(double delta) {
    // Clamped at zero so that one long frame cannot flip the push around: a rate times delta of
    // 0.25 keeps 75 percent, and 1.2 keeps nothing.
    const float keep = float(std::max(0.0, 1.0 - PUSHBACK_DECAY_RATE * delta));
    pushback_force = pushback_force * keep;
    velocity = pushback_force;
    // The end of the animation is what ends HURT. A body without an animation player leaves on the
    // first update and does not get stuck.
    if (!animation_player || !animation_player->is_playing()) switch_state(STATE::IDLE);
}

void Player::_died() {
    // A second call must not enter DEAD again, as that would take a new death serial and queue a
    // second announcement.
    if (active_state == STATE::DEAD) return;
    if (auto* debuffs = autoload<WeaponAffixEffects>()) debuffs->clear_player_poison(this);
    switch_state(STATE::DEAD);
}

void Player::_enter_dead() {
    if (auto* pm = autoload<PlayerManager>()) pm->is_player_dead = true;
    if (health_bar) health_bar->hide();
    // An attack press still waiting is dropped, so it cannot fire after a revive.
    _attack_press_pending = false;
    velocity = Vector2();
    if (auto* audio = autoload<AudioManager>()) audio->play_player_death_sfx();
    // Ties the two callbacks below to this one death. If the serial has gone from 3 to 4 by the
    // time the callbacks of death 3 run, they see the mismatch and do nothing.
    const int serial = ++_death_serial;
    SceneTree* tree = get_tree();
    if (!tree) return;
    // Both callbacks run later, when the body may have been freed with its scene, so they hold it
    // weakly.
    WeakRef<Player> self(this);
    // Deferred, so the animation starts after the code that led to the death has finished. The
    // state is tested again because it may have changed by then.
    tree->call_deferred([self, serial]() {
        Player* p = self.get();
        if (!p || p->_death_serial != serial || p->active_state != STATE::DEAD || !p->animation_player) return;
        p->animation_player->stop();
        p->animation_player->play("death");
    });
    _death_announce_pending = true;
    Ref<SceneTreeTimer> timer = tree->create_timer(1.0, true);
    timer->timeout.connect([self, serial]() {
        Player* p = self.get();
        // Only the body that is still dead, in the tree and the manager's player announces its death;
        // a revive in between has moved the serial on.
        if (!p || p->_death_serial != serial || p->active_state != STATE::DEAD || !p->is_inside_tree()) return;
        // Cleared before the manager is asked, so a body that is not the manager's player drops
        // its flag too, although it announces nothing.
        p->_death_announce_pending = false;
        auto* pm = autoload<PlayerManager>();
        if (pm && pm->get_player() != p) return;
        if (auto* events = autoload<GameEvents>()) events->emit_player_death();
    });
}

// ------------------------------------------------------------------------------------------------ void fall

void Player::start_void_fall(double gravity_scale_value) {
    // Repeated calls during a fall are ignored; otherwise each one would reset the falling speed
    // to zero.
    if (is_void_falling) return;
    is_void_falling = true;
    _void_fall_gravity_scale = gravity_scale_value;
    // The sideways speed is carried into the fall, while the downward speed starts from rest. Both
    // live in their own fields, and _update_void_fall writes velocity from them.
    _void_fall_velocity_x = velocity.x;
    _void_fall_velocity_y = 0.0;
    velocity = Vector2();
}

void Player::stop_void_fall() {
    if (!is_void_falling) return;
    is_void_falling = false;
    velocity = Vector2();
    _void_fall_velocity_x = 0.0;
    _void_fall_velocity_y = 0.0;
}

void Player::_update_void_fall(double delta) {
    if (!is_void_falling) return;
    const double drag = VOID_FALL_AIR_DRAG * delta;
    // Drag stops at zero and does not overshoot into the other direction. With a drag of 5, a
    // speed of 3 becomes 0 and a speed of -20 becomes -15.
    if (std::abs(_void_fall_velocity_x) <= drag)
        _void_fall_velocity_x = 0.0;
    else
        _void_fall_velocity_x -= std::copysign(drag, _void_fall_velocity_x);
    // The world's default gravity, pointing down.
    constexpr double kGravity = 980.0;
    // The speed grows with the time fallen: at a gravity scale of 1, a step of 0.1 s adds 98.
    _void_fall_velocity_y += kGravity * _void_fall_gravity_scale * delta;
    velocity = Vector2(float(_void_fall_velocity_x), float(_void_fall_velocity_y));
}

// ------------------------------------------------------------------------------------------------ healing

void Player::heal(int64_t heal_value) {
    if (heal_value <= 0 || !health_component) return;
    double mult = 1.0;
    if (auto* debuffs = autoload<WeaponAffixEffects>()) mult = debuffs->get_player_healing_mult(this);
    // Rounded down after the healing multiplier, so small heals can vanish: at 0.5, a heal of 5
    // gives 2 and a heal of 1 gives 0, which ends here. The lower bound keeps a negative
    // multiplier from turning healing into damage.
    const int64_t effective = std::max<int64_t>(0, int64_t(std::floor(double(heal_value) * mult)));
    if (effective == 0) return;
    const int64_t before = health_component->get_current_health();
    health_component->heal(effective);
    // The health gained is measured, so at full health no number appears.
    const int64_t gained = health_component->get_current_health() - before;
    if (gained > 0) DamageFloaterUtil::spawn_heal(this, damage_spawning_point, gained);
    change_health_bar_value(health_component->get_current_health());
}

void Player::apply_lifesteal_from_weapon_damage(int64_t damage_dealt) {
    if (damage_dealt <= 0) return;
    double ratio = buff_component ? buff_component->get_lifesteal_percent_before_gatling() : 0.0;
    std::shared_ptr<ItemData> weapon = get_equipped_tool_data();
    ratio += PlayerToolAffixes::blood_drink_ratio(weapon.get());
    // The cap applies to the sum of buff and weapon affix, and the reduction for
    // limited-efficiency weapons comes after it. Swapping the two would let a large sum hide the
    // reduction.
    ratio = std::min(ratio, PlayerToolAffixes::BLOOD_DRINK_MAX_RATIO);
    if (weapon && CombatGearRules::get().has_limited_combat_bonus_efficiency(*weapon))
        ratio = ItemDataTool::scale_gatling_lifesteal_efficiency(ratio);
    const int64_t amount = std::max<int64_t>(0, int64_t(std::floor(double(damage_dealt) * ratio)));
    // Passes through heal, so the healing multiplier applies on top and the result is rounded down
    // a second time: 25 damage at a ratio of 0.1 gives 2, and at a multiplier of 0.5 that becomes
    // 1.
    if (amount > 0) heal(amount);
}
