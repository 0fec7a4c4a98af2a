/*
 * Runs a summoned melee body that serves its owner or hunts them, depending on its allegiance. The
 * constructor builds an inert body, and `begin` gives it an owner, a side and its damage, then
 * starts the physics steps. Each step renews the target, walks toward it and strikes in range; the
 * strike switches on the hit area, and a one-shot timer switches it off again. Both sides share
 * this path and differ in target, collision layers, health and in how a strike reaches the owner.
 * Death and the loss of the owner both end in `_finish`, whose flag the other methods check before
 * acting.
 */
#include "src/scenes/tools/staff_scene/tovrin_staff/tovrin.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/timer.hpp"
#include "engine/ui/label.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/player/player.hpp"

QM_REGISTER_SCENE(Tovrin::SCENE_PATH, Tovrin)

const Color Tovrin::JUSTICE_TINT(0.45f, 1.0f, 0.72f, 1.0f);
const Color Tovrin::EVIL_TINT(1.0f, 0.35f, 0.35f, 1.0f);

namespace {
// The figure stands with its feet on the body's origin; the idle breath lifts it one pixel, a strike
// lunges it three pixels toward its target.
constexpr Vector2 SPRITE_REST{0.0f, -11.0f};
constexpr float IDLE_LIFT_PX = 1.0f;
constexpr double IDLE_SEC = 0.8;
constexpr float STRIKE_LUNGE_PX = 3.0f;

// A node queued for deletion still has a valid pointer until it is freed, so a null test alone
// would keep chasing a body that is already leaving.
bool usable(const Node* node) { return node != nullptr && !node->is_queued_for_deletion(); }
} // namespace

Tovrin::Tovrin() {
    set_name("Tovrin");
    // On no layer until `begin` picks a side.
    set_collision_layer(0);
    set_collision_mask(PhysicsLayers::WALLS);

    _shadow = make_child<Sprite2D>();
    _shadow->set_name("Shadow");
    _shadow->set_texture(TextureLoader::load(SHADOW_TEXTURE, ArtUse::WORLD));
    _shadow->set_position({0.0f, -1.0f});
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_texture(TextureLoader::load(TEXTURE, ArtUse::WORLD));
    _sprite->set_position(SPRITE_REST);

    make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(5.0f))->set_name("CollisionShape2D");

    _health = make_child<HealthComponent>();
    _health->set_name(HealthComponent::NODE_NAME);

    _hurt_area = make_child<HurtArea2D>();
    _hurt_area->set_name("HurtArea2D");
    _hurt_area->set_position({0.0f, -10.0f});
    _hurt_area->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2{12.0f, 18.0f}))
        ->set_name("CollisionShape2D");

    // The strike's area: off until a strike switches it on.
    _hit_area = make_child<HitArea2D>();
    _hit_area->set_name("HitArea2D");
    _hit_area->set_position({0.0f, -8.0f});
    _hit_area->set_collision_layer(0);
    _hit_area->set_collision_mask(0);
    _hit_area->set_monitoring(false);
    _hit_area->set_monitorable(false);
    auto* hit_shape = _hit_area->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(14.0f));
    hit_shape->set_name("CollisionShape2D");
    hit_shape->set_disabled(true);

    _label = make_child<Label>();
    _label->set_name("NameLabel");
    _label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    // White text, so that the side's tint on the label is the colour it shows.
    _label->add_theme_color_override("font_color", Color(1.0f, 1.0f, 1.0f, 1.0f));
    _label->add_theme_font_size_override("font_size", 8);
    _label->add_theme_constant_override("outline_size", 1);
    _label->set_size({80.0f, 12.0f});
    _label->set_position({-40.0f, -36.0f});
    _label->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);

    _anim = make_child<AnimationPlayer>();
    _anim->set_name("AnimationPlayer");
    _build_animations();

    _strike_timer = make_child<Timer>();
    _strike_timer->set_name("StrikeTimer");
    _strike_timer->set_one_shot(true);
    _strike_timer->set_wait_time(STRIKE_SEC);
    // Counted in physics steps, the same clock that runs the cooldowns in `_physics_process`.
    _strike_timer->set_timer_process_callback(Timer::TIMER_PROCESS_PHYSICS);
    _strike_timer->timeout.connect([this]() { _end_attack(); }, this);

    // Idle until begin.
    set_physics_process(false);
}

// Both tracks write the sprite's whole position, so each animation also puts the other's axis back
// to rest: starting idle in the middle of a lunge clears the sideways offset.
void Tovrin::_build_animations() {
    Sprite2D* sprite = _sprite;
    auto idle = std::make_shared<Animation>();
    idle->set_length(IDLE_SEC);
    idle->set_loop_mode(Animation::LOOP_LINEAR);
    const int breath = idle->add_value_track("Sprite", "position:y", [sprite](const Variant& v) {
        // Y grows downward, so the lift is subtracted: at 0.4 s the value is 1 and the sprite
        // stands at -11 - 1 = -12.
        sprite->set_position({0.0f, SPRITE_REST.y - float(v.as_float())});
    });
    idle->insert_value_key(breath, 0.0, 0.0);
    idle->insert_value_key(breath, IDLE_SEC / 2.0, double(IDLE_LIFT_PX));
    _anim->add_animation("idle", idle);

    auto attack = std::make_shared<Animation>();
    attack->set_length(STRIKE_SEC);
    const int lunge = attack->add_value_track("Sprite", "position:x", [sprite](const Variant& v) {
        const float forward = float(v.as_float());
        // The facing is read at every update, so a body that turns during a strike mirrors its
        // lunge at once.
        sprite->set_position({sprite->is_flipped_h() ? -forward : forward, SPRITE_REST.y});
    });
    attack->insert_value_key(lunge, 0.0, double(STRIKE_LUNGE_PX));
    // The lunge starts at its full three pixels and is back at rest after 60% of the strike; the
    // hit area is timed by the strike timer, not by this track.
    attack->insert_value_key(lunge, STRIKE_SEC * 0.6, 0.0);
    _anim->add_animation("attack", attack);
}

// The owner and side must be stored before `_apply_allegiance`, which reads both, and the tool
// data before `_sync_damage`. May be called before or after the body enters the tree.
void Tovrin::begin(Player* owner, std::shared_ptr<ItemDataTool> tool_data, Allegiance new_allegiance) {
    _owner_player = WeakRef<Player>(owner);
    _tool_data = std::move(tool_data);
    allegiance = new_allegiance;
    _finished = false;
    _begun = true;
    add_to_group(GameGroups::TOVRIN);
    _apply_allegiance();
    _sync_damage();
    if (_anim->has_animation("idle")) _anim->play("idle");
    set_physics_process(true);
}

// Sets everything that depends on the side, and refills health to that side's maximum, so calling
// it again would also heal the body.
void Tovrin::_apply_allegiance() {
    const bool justice = is_justice();
    if (justice)
        remove_from_group(GameGroups::ENEMY);
    else
        add_to_group(GameGroups::ENEMY);
    set_collision_layer(justice ? 0u : PhysicsLayers::ENEMY_BODY);
    set_collision_mask(PhysicsLayers::WALLS);
    // Righteous: struck by what strikes the player. Evil: struck by the player's attacks.
    _hurt_area->set_collision_layer(justice ? PhysicsLayers::PLAYER_HURT : PhysicsLayers::ENEMY_HURT);
    // The hurt area looks for nothing itself; strikes find it by its layer.
    _hurt_area->set_collision_mask(0);
    _make_hurt_area_detectable();
    _keep_hurt_area_detectable();
    // Righteous: strikes enemies, credited to the owner. Evil: strikes the player.
    _hit_area->set_collision_layer(0);
    _hit_area->set_collision_mask(justice ? PhysicsLayers::ENEMY_HURT : PhysicsLayers::PLAYER_HURT);
    // An evil body's hits are credited to no player.
    _hit_area->set_attacking_player(justice ? static_cast<Node*>(_owner_player.get()) : nullptr);
    const int64_t health = justice ? JUSTICE_MAX_HEALTH : EVIL_MAX_HEALTH;
    _health->set_max_health(health);
    _health->set_current_health(health);
    const Color tint = justice ? JUSTICE_TINT : EVIL_TINT;
    _sprite->set_modulate(tint);
    _label->set_modulate(tint);
    _label->set_text(LocaleManager::tr(justice ? JUSTICE_LABEL : EVIL_LABEL));
}

void Tovrin::_make_hurt_area_detectable() {
    _hurt_area->set_monitoring(true);
    _hurt_area->set_monitorable(true);
}

void Tovrin::_keep_hurt_area_detectable() {
    // The hurt area makes itself undetectable at the end of the frame it enters the tree; the body's must
    // stay detectable (shots find a hurt area only while it is), so it is made so again after that.
    SceneTree* tree = get_tree();
    if (tree == nullptr) return; // begun before it entered the tree: _ready does this
    // The body may be freed before the deferred call runs, and one that has finished must not
    // become detectable again, so both are checked then.
    WeakRef<Tovrin> self(this);
    tree->call_deferred([self]() {
        if (Tovrin* t = self.get(); t != nullptr && !t->_finished) t->_make_hurt_area_detectable();
    });
}

void Tovrin::_ready() {
    CharacterBody2D::_ready();
    // Covers a `begin` that came before the tree was there. When `begin` comes later, the flag is
    // still false here and `begin` schedules the call itself.
    if (_begun) _keep_hurt_area_detectable();
}

// Without tool data the strike deals a fixed amount. Otherwise the scaled base damage is rounded,
// halves upward (12.5 gives 13), and raised to the minimum; a result that is not finite counts as
// 0 and so also ends at the minimum.
void Tovrin::_sync_damage() {
    if (_hit_area == nullptr) return;
    int64_t damage = NO_ITEM_DAMAGE;
    if (_tool_data) {
        const double scaled = double(_tool_data->get_effective_base_damage()) * ITEM_DAMAGE_MULT;
        damage = std::max<int64_t>(MIN_ITEM_DAMAGE, std::isfinite(scaled) ? int64_t(std::llround(scaled)) : 0);
    }
    _hit_area->set_damage(damage);
    _hit_area->set_outgoing_damage_mult(1.0);
}

bool Tovrin::is_damageable() const { return !_finished && _health != nullptr && _health->get_current_health() > 0; }

void Tovrin::take_damage(int64_t amount, bool is_critical) {
    (void)is_critical;
    if (!is_damageable()) return;
    // A hit costs at least one point, even when the amount is zero or negative.
    _health->take_damage(std::max<int64_t>(1, amount));
    if (_health->get_current_health() <= 0) _finish();
}

// An evil body hunts its owner. A righteous one asks the owner for the nearest enemy, and finding
// none clears the target, which sends it back to following.
void Tovrin::_retarget() {
    Player* owner = _owner_player.get();
    if (!is_justice()) {
        _target = WeakRef<Node2D>(owner);
        return;
    }
    const std::vector<Node2D*> found =
        owner != nullptr ? owner->find_nearest_enemies_within(1, AGGRO_RANGE) : std::vector<Node2D*>{};
    _target = WeakRef<Node2D>(found.empty() ? nullptr : found.front());
}

void Tovrin::_face(float dx) {
    // Within this margin the last facing is kept, so a target straight above or below does not
    // make the sprite flicker.
    if (std::fabs(dx) > 0.01f) _sprite->set_flip_h(dx < 0.0f);
}

void Tovrin::_stand() { velocity = Vector2(); }

// Walks in a straight line at constant speed: an offset of (30, 40) has length 50 and gives the
// direction (0.6, 0.8). The velocity is per second, so no delta is applied here.
void Tovrin::_move_toward(Vector2 point, double stand_within) {
    const Vector2 d = point - get_global_position();
    if (double(d.length()) <= stand_within) {
        _stand();
        return;
    }
    _face(d.x);
    velocity = d.normalized() * float(MOVE_SPEED);
    move_and_slide();
}

void Tovrin::_physics_process(double delta) {
    if (_finished) return;
    Player* owner = _owner_player.get();
    // The body does not outlive its owner.
    if (!usable(owner)) {
        _finish();
        return;
    }
    _attack_cd = std::max(0.0, _attack_cd - delta);
    _retarget_cd = std::max(0.0, _retarget_cd - delta);
    if (_retarget_cd <= 0.0) {
        _retarget();
        _retarget_cd = RETARGET_INTERVAL;
    }
    Node2D* target = _target.get();
    if (!usable(target)) {
        if (is_justice())
            _move_toward(owner->get_global_position() + Vector2(FOLLOW_OFFSET_X, 0.0f), FOLLOW_STAND_PX);
        else
            _stand();
        _set_hit_active(false);
        return;
    }
    const Vector2 to_target = target->get_global_position() - get_global_position();
    // Turned here as well because `_move_toward` leaves the facing alone once it stands close
    // enough.
    _face(to_target.x);
    _move_toward(target->get_global_position(), CHASE_STAND_PX);
    // Measured again after the move, so the step just taken counts for the range check.
    const double dist = double(target->get_global_position().distance_to(get_global_position()));
    if (dist <= ATTACK_RANGE && _attack_cd <= 0.0)
        _begin_attack();
    else if (dist > ATTACK_RANGE * HIT_OFF_RANGE_MULT)
        _set_hit_active(false);
}

void Tovrin::_begin_attack() {
    if (_attack_animating) return;
    // Cooldown and flag are set before any damage is dealt, since the owner's reaction can call
    // back into this body.
    _attack_cd = ATTACK_COOLDOWN;
    _attack_animating = true;
    _set_hit_active(true);
    if (!is_justice()) {
        Player* owner = _owner_player.get();
        // Evil strikes hurt the owner directly, by distance, instead of relying on the hit area
        // alone. The body passes itself as the source.
        if (owner != nullptr && double(owner->get_global_position().distance_to(get_global_position())) <=
                                    ATTACK_RANGE * OWNER_STRIKE_REACH_MULT) {
            const int64_t damage = _hit_area != nullptr ? _hit_area->get_damage() : NO_HIT_AREA_DAMAGE;
            owner->take_damage(damage, OWNER_HIT_INVINCIBLE_SEC, false, this);
        }
    }
    // The strike's owner hit may have ended this body (a thorns reply): nothing more then.
    if (_finished) return;
    if (_anim->has_animation("attack")) _anim->play("attack");
    _strike_timer->start();
}

void Tovrin::_end_attack() {
    // Cleared even for a finished body; the rest is skipped because `_finish` has already switched
    // the area off.
    _attack_animating = false;
    if (_finished) return;
    _set_hit_active(false);
    if (_anim->has_animation("idle")) _anim->play("idle");
}

void Tovrin::_set_hit_active(bool active) {
    const bool was_active = _hit_active;
    _hit_active = active;
    if (_hit_area == nullptr) return;
    // Off and staying off: nothing to switch (this runs every step without a target).
    if (!active && !was_active && !_hit_area->is_switched_on()) return;
    // Switching on takes the immediate call, and a repeated switch-on is passed through as well.
    if (active)
        _hit_area->enabled_immediate(true);
    else
        _hit_area->enabled(false);
}

void Tovrin::_finish() {
    if (_finished) return;
    // Set before the signal goes out, so a listener that calls back in finds the body already
    // finished. Listeners still get a live node, as the deletion is only queued afterwards.
    _finished = true;
    _set_hit_active(false);
    set_physics_process(false);
    remove_from_group(GameGroups::ENEMY);
    finished.emit();
    queue_free();
}
