/*
 * Runs a timed damage circle through a fuse, an active stretch and a fade, then frees it. setup()
 * fixes size, times, colours and damage source; _enter_tree then derives the total lifetime and
 * the glow size from them, so it has to come second. From there _process alone moves the phase on,
 * calling _apply_tick for the damage and queue_redraw when the picture has to change. _draw and
 * glow_strength only read the phase and its timer. The simplified mode goes from active straight
 * to done.
 */
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_ground_hazard.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/time.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/health_component.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_body.hpp"

QM_REGISTER_SCENE(CurseGroundHazard::SCENE_PATH, CurseGroundHazard)

namespace {

// Rejects NaN and infinity as well as zero and below, so such an argument to setup leaves the
// default in place.
bool positive(double v) { return std::isfinite(v) && v > 0.0; }

Color with_alpha(Color c, float a) { return Color(c.r, c.g, c.b, std::clamp(a, 0.0f, 1.0f)); }

// Swings between 0 and 1 about once every 524 ms (TAU / 0.012). It reads the clock, so circles
// alive together beat in step.
double pulse() { return 0.5 + 0.5 * std::sin(0.012 * double(Time::get_ticks_msec())); }

} // namespace

CurseGroundHazard::CurseGroundHazard() {
    set_name("CurseGroundHazard");
    _glow = make_child<Sprite2D>();
    _glow->set_name("CurseLight");
    _glow->set_texture(PointLight2D::make_radial_texture(64));
    _glow->set_z_index(-1);
}

void CurseGroundHazard::setup(double radius, double fuse_sec, double active_sec, int64_t damage_per_tick,
                              double tick_interval, int64_t damage, bool targets_player, Node* damage_source) {
    if (positive(radius)) _radius = radius;
    if (positive(fuse_sec)) _fuse_sec = fuse_sec;
    if (positive(active_sec)) _active_sec = active_sec;
    if (damage_per_tick > 0) _damage_per_tick = damage_per_tick;
    if (damage > 0) _damage_per_tick = damage;
    // An interval of zero would keep the catch-up loop in _process from ever ending, so only
    // positive values get through.
    if (positive(tick_interval)) _tick_interval = tick_interval;
    _targets_player = targets_player;
    // Held weakly: the source may be freed while the circle still burns, and _damage_enemy then
    // falls back to plain damage.
    _source = WeakRef<Node>(damage_source);
    if (targets_player) {
        _outer = Color(0.92f, 0.62f, 1.0f, 1.0f);
        _fill = Color(0.6f, 0.3f, 0.95f, 1.0f);
        _inner = Color(0.95f, 0.75f, 1.0f, 1.0f);
        _glow_color = Color(0.72f, 0.45f, 1.0f, 1.0f);
    } else {
        _outer = Color(0.4f, 0.72f, 1.0f, 1.0f);
        _fill = Color(0.2f, 0.5f, 1.0f, 1.0f);
        _inner = Color(0.7f, 0.88f, 1.0f, 1.0f);
        _glow_color = Color(0.3f, 0.6f, 1.0f, 1.0f);
    }
    _phase = PHASE_FUSE;
    // Loaded here because the fuse may just have changed from the length the timer field starts
    // with.
    _phase_timer = _fuse_sec;
    queue_redraw();
}

void CurseGroundHazard::_enter_tree() {
    set_z_index(0);
    // Read on entry, so the setting replaces whatever set_simplified chose before.
    if (auto* settings = autoload<GameSettings>()) _simplified = settings->is_curse_formation_simplified();
    if (_glow != nullptr) {
        _glow->set_visible(!_simplified);
        if (Ref<Texture2D> t = _glow->get_texture(); t && t->get_width() > 0) {
            // Fits the texture to the circle's diameter plus 15 percent: radius 72 gives 165.6, so
            // a texture 64 wide is scaled by about 2.59.
            const float s = float(2.0 * _radius * 1.15 / double(t->get_width()));
            _glow->set_scale({s, s});
        }
    }
    // Phase timers are reloaded at each change without carrying over the overshoot, so a phase can
    // run up to a frame long; the tail leaves room for that. The defaults add up to 0.55 + 1.6 +
    // 0.3 + 0.2 = 2.65 s, or 2.35 s when simplified, which has no fade.
    _lifetime_total = _fuse_sec + _active_sec + (_simplified ? 0.0 : FADE_OUT_SEC) + LIFETIME_TAIL_SEC;
    _update_glow();
}

void CurseGroundHazard::_process(double delta) {
    _lifetime += delta;
    if (_lifetime >= _lifetime_total) {
        queue_free();
        return;
    }
    if (_phase == PHASE_DONE) {
        if (_glow != nullptr) _glow->set_visible(false);
        return;
    }
    _phase_timer -= delta;
    if (_phase == PHASE_FUSE) {
        if (_phase_timer <= 0.0) {
            _phase = PHASE_ACTIVE;
            _phase_timer = _active_sec;
            _tick_accum = 0.0;
            // The first tick lands as the fuse ends, not one interval later. With 1.6 s active and
            // a 0.5 s interval, ticks fall at about 0, 0.5, 1.0 and 1.5 s: four in all.
            _apply_tick();
            queue_redraw();
        }
    } else if (_phase == PHASE_ACTIVE) {
        _tick_accum += delta;
        // Loops so that a frame longer than the interval still pays each tick due, and keeps the
        // remainder for the next frame.
        while (_tick_accum >= _tick_interval) {
            _tick_accum -= _tick_interval;
            _apply_tick();
        }
        if (_phase_timer <= 0.0) {
            if (_simplified) {
                _phase = PHASE_DONE;
            } else {
                _phase = PHASE_FADE_OUT;
                _phase_timer = FADE_OUT_SEC;
            }
            queue_redraw();
        }
    } else if (_phase == PHASE_FADE_OUT) {
        if (_phase_timer <= 0.0) {
            _phase = PHASE_DONE;
            queue_redraw();
        }
    }
    _update_glow();
    // Only the fuse and the fade change with time. The active picture uses fixed values, so the
    // one redraw asked for at its start is enough.
    if (!_simplified && (_phase == PHASE_FUSE || _phase == PHASE_FADE_OUT)) queue_redraw();
}

double CurseGroundHazard::glow_strength() const {
    if (_simplified || _phase == PHASE_DONE) return 0.0;
    // The pulse moves this between 0.48 and 0.72, against a steady 0.33 during the fuse.
    const double active = _BASE_LIGHT_ENERGY * (0.8 + 0.4 * pulse());
    switch (_phase) {
    case PHASE_FUSE: return _BASE_LIGHT_ENERGY * 0.55;
    case PHASE_ACTIVE: return active;
    case PHASE_FADE_OUT: return active * std::clamp(_phase_timer / FADE_OUT_SEC, 0.0, 1.0);
    default: return 0.0;
    }
}

void CurseGroundHazard::_update_glow() {
    if (_glow == nullptr) return;
    if (_simplified || _phase == PHASE_DONE) {
        _glow->set_visible(false);
        return;
    }
    const float s = float(glow_strength());
    _glow->set_visible(true);
    _glow->set_modulate(Color(_glow_color.r * s, _glow_color.g * s, _glow_color.b * s, 1.0f));
}

void CurseGroundHazard::_apply_tick() {
    if (!is_inside_tree()) return;
    ++_ticks_applied;
    const char* group = _targets_player ? GameGroups::PLAYER : GameGroups::ENEMY;
    const Vector2 centre = get_global_position();
    const float r2 = float(_radius * _radius);
    for (Node* n : get_tree()->get_nodes_in_group(group)) {
        auto* t = dynamic_cast<Node2D*>(n);
        if (t == nullptr || t->is_queued_for_deletion()) continue;
        // Squared distances save the root. A target counts by its origin, not its shape, and one
        // exactly on the edge is inside.
        if (t->get_global_position().distance_squared_to(centre) > r2) continue;
        if (_targets_player)
            _damage_player(t);
        else
            _damage_enemy(t);
    }
}

void CurseGroundHazard::_damage_player(Node2D* target) {
    if (auto* body = dynamic_cast<PlayerBody*>(target)) body->take_damage(_damage_per_tick, 0.0, false, nullptr);
}

void CurseGroundHazard::_damage_enemy(Node2D* target) {
    // The slow reaches only targets that carry a buff component (in play only the player has one).
    if (auto* carrier = dynamic_cast<Player*>(target); carrier != nullptr && carrier->buff_component != nullptr)
        carrier->buff_component->apply_debuff(CURSE_DEBUFF_ID, CURSE_DEBUFF_DURATION_SEC, LocaleManager::tr("诅咒法阵"),
                                              LocaleManager::tr("踩入诅咒法阵，移速降低50%"), "",
                                              CURSE_DEBUFF_MOVE_SPEED_MULT, 0.0, true);
    auto* victim = dynamic_cast<CombatDamageTarget*>(target);
    if (victim == nullptr) return;
    Node* source = _source.get();
    auto* outgoing = dynamic_cast<OutgoingDamageSource*>(source);
    // Without a living source that can compute outgoing damage, the victim takes the raw tick and
    // none of the hit effects below follow.
    if (source == nullptr || outgoing == nullptr) {
        victim->take_damage(_damage_per_tick, false);
        return;
    }
    const DamageHitResult hit = outgoing->compute_outgoing_damage_detailed(_damage_per_tick);
    auto* enemy = dynamic_cast<Enemy*>(target);
    // Marked before the damage lands, so the mark is already there if this tick kills.
    if (hit.damage > 0 && enemy != nullptr) enemy->mark_damaged_by_player();
    HealthComponent* hc = enemy != nullptr ? enemy->health_component : nullptr;
    const int64_t before = hc != nullptr ? hc->get_current_health() : 0;
    victim->take_damage(hit.damage, hit.is_critical);
    // Measures the health lost, not the damage sent: a hit of 14 that takes health from 5 to 0
    // counts as 5. A target without an Enemy health component measures 0, so it takes the damage
    // but sets off no lifesteal, notice or affix effects.
    const int64_t dealt = std::max<int64_t>(0, before - (hc != nullptr ? hc->get_current_health() : 0));
    if (dealt <= 0) return;
    if (auto* body = dynamic_cast<PlayerBody*>(source)) body->apply_lifesteal_from_weapon_damage(dealt);
    if (enemy != nullptr) enemy->notify_damaged_by_player(dealt, source);
    if (auto* fx = autoload<WeaponAffixEffects>())
        fx->apply_player_weapon_hit_effects(source, target, dealt, true, true);
}

void CurseGroundHazard::_draw() {
    const float r = float(_radius);
    // t runs from 0 to 1 over the fuse and f from 1 to 0 over the fade; each has meaning only in
    // its own phase. The 0.0001 floor keeps the division defined.
    const double t = std::clamp(1.0 - _phase_timer / std::max(0.0001, _fuse_sec), 0.0, 1.0);
    const double f = std::clamp(_phase_timer / FADE_OUT_SEC, 0.0, 1.0);
    const Vector2 c;
    if (_simplified) {
        if (_phase == PHASE_FUSE) {
            draw_arc(c, r, 0.0f, float(Math::TAU), 48, with_alpha(_outer, 0.85f), 3.0f, true);
            draw_arc(c, 0.6f * r, 0.0f, float(Math::TAU), 32, with_alpha(_inner, 0.85f), 3.0f, true);
        } else if (_phase == PHASE_ACTIVE) {
            draw_circle(c, r, with_alpha(_fill, 0.34f));
            draw_arc(c, r, 0.0f, float(Math::TAU), 48, with_alpha(_outer, 0.9f), 4.0f, true);
        }
        return;
    }
    switch (_phase) {
    case PHASE_FUSE:
        draw_circle(c, r, with_alpha(_fill, float(0.12 + 0.14 * (1.0 - t))));
        draw_arc(c, r, 0.0f, float(Math::TAU), 64, with_alpha(_outer, float(0.55 + 0.35 * t)), 3.0f, true);
        // The ring closes with the fuse: a radius of 72 is drawn as 36 at half time. It stops at 2
        // so that it stays visible until the circle becomes active.
        draw_arc(c, std::max(2.0f, r * float(1.0 - t)), 0.0f, float(Math::TAU), 48, with_alpha(_inner, 0.95f), 4.0f,
                 true);
        return;
    case PHASE_ACTIVE:
        draw_circle(c, r, with_alpha(_fill, 0.39f));
        draw_arc(c, r, 0.0f, float(Math::TAU), 72, with_alpha(_outer, 0.9f), 5.0f, true);
        draw_arc(c, 0.6f * r, 0.0f, float(Math::TAU), 48, with_alpha(_inner, 0.7f), 2.5f, true);
        return;
    case PHASE_FADE_OUT: {
        const double q = pulse();
        draw_circle(c, r, with_alpha(_fill, float((0.32 + 0.14 * q) * f)));
        draw_arc(c, r, 0.0f, float(Math::TAU), 72, with_alpha(_outer, float(0.9 * f)), 5.0f, true);
        draw_arc(c, 0.6f * r, 0.0f, float(Math::TAU), 48, with_alpha(_inner, float((0.55 + 0.3 * q) * f)), 2.5f, true);
        return;
    }
    default: return;
    }
}
