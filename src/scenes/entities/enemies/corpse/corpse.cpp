/*
 * Runs a corpse from its first entry into the tree to its removal. The first entry prepares the
 * sprite and the contact signal and starts the lifetime timer; contacts then push the body through
 * shove_from. The timer's end leads to begin_dissolve, which switches the physics off, fades the
 * sprite with a tween and frees the node. Flags make each of these stages happen once, however
 * often the corpse leaves and re-enters the tree.
 */
#include "src/scenes/entities/enemies/corpse/corpse.hpp"

#include <cmath>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/services/corpse_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"

QM_REGISTER_SCENE(Corpse::SCENE_PATH, Corpse)

Corpse::Corpse() {
    set_name("Corpse");
    set_collision_layer(PhysicsLayers::CORPSES);
    set_collision_mask(PhysicsLayers::WALLS | PhysicsLayers::PLAYER_BODY | PhysicsLayers::ENEMY_BODY);
    set_linear_damp(6.0f);
    set_lock_rotation_enabled(true);
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite2D");
    _shape = make_child<CollisionShape2D>();
    _shape->set_name("CollisionShape2D");
    auto box = std::make_shared<RectangleShape2D>();
    box->set_size({12.0f, 6.0f});
    _shape->set_shape(box);
}

Corpse::~Corpse() {
    // The tween's setter holds a raw pointer to the sprite, a child of this corpse, so the tween
    // must not run on after both are gone.
    if (_dissolve_tween) _dissolve_tween->kill();
}

void Corpse::_enter_tree() {
    add_to_group(GameGroups::CORPSE);
    // Done on entry and not in the constructor, so whoever makes the corpse can set corpse_sprite
    // first. Once only: a second connection to body_entered would double each shove.
    if (!_prepared) {
        _prepared = true;
        if (_sprite != nullptr) {
            if (!corpse_sprite.empty())
                if (Ref<Texture2D> tex = TextureLoader::load(corpse_sprite)) _sprite->set_texture(tex);
            _sprite->effects().dissolve_amount = 0.0f;
            _sprite->effects().dissolve_noise_scale = float(dissolve_noise_scale);
        }
        set_contact_monitor(true);
        set_max_contacts_reported(MAX_CONTACTS);
        body_entered.connect([this](Node2D* body) { shove_from(body); }, this);
    }
    // Re-entry does not restart the count: with 60 s, a corpse detached at 20 s and brought back
    // at 50 s still dissolves at 60 s.
    if (!_lifetime_started && auto_free_after_seconds > 0.0) {
        _lifetime_started = true;
        _lifetime_timer = get_tree()->create_timer(auto_free_after_seconds, lifetime_process_always);
        const ObjectID id = get_instance_id();
        _lifetime_timer->timeout.connect([id]() {
            if (auto* c = dynamic_cast<Corpse*>(ObjectDB::get_instance(id))) c->_on_lifetime_timeout();
        });
    }
    if (auto* manager = autoload<CorpseManager>()) manager->register_corpse(this);
    // Its lifetime ran out while its level was away.
    if (_lifetime_over && !_dissolving) {
        // Deferred so the dissolve starts after this entry has finished. The corpse is found again
        // by id because it may be freed or detached before the call runs.
        const ObjectID id = get_instance_id();
        get_tree()->call_deferred([id]() {
            if (auto* c = dynamic_cast<Corpse*>(ObjectDB::get_instance(id)); c != nullptr && c->is_inside_tree())
                c->begin_dissolve();
        });
    }
}

void Corpse::_exit_tree() {
    if (auto* manager = autoload<CorpseManager>()) manager->unregister_corpse(this);
}

// Pushes along the walker's velocity or, if it stands still, straight away from it. The direction
// has unit length, so push_impulse alone sets the strength; a still walker on the very same spot
// gives no direction and no push.
void Corpse::shove_from(Node2D* body) {
    if (_dissolving || body == nullptr || !use_player_velocity) return;
    auto* walker = dynamic_cast<CharacterBody2D*>(body);
    if (walker == nullptr) return;
    Vector2 dir;
    if (!walker->get_velocity().is_zero_approx())
        dir = walker->get_velocity().normalized();
    else if (!(get_global_position() - walker->get_global_position()).is_zero_approx())
        dir = (get_global_position() - walker->get_global_position()).normalized();
    if (dir.is_zero_approx()) return;
    apply_central_impulse(dir * float(push_impulse));
}

void Corpse::_on_lifetime_timeout() {
    _lifetime_timer.reset();
    // Raised before the tree test, since _enter_tree reads it to start the dissolve that cannot
    // begin while detached.
    _lifetime_over = true;
    if (!is_inside_tree()) return;
    begin_dissolve();
}

void Corpse::begin_dissolve() {
    if (_dissolving) return;
    _dissolving = true;
    _lifetime_over = true;
    set_collision_layer(0);
    set_collision_mask(0);
    set_freeze_enabled(true);
    set_linear_velocity(Vector2());
    set_angular_velocity(0.0f);
    if (_shape != nullptr) _shape->set_disabled(true);
    if (_sprite == nullptr || dissolve_duration <= 0.0 || !is_inside_tree()) {
        queue_free();
        return;
    }
    // Written again because the field may have been changed since the first entry prepared the
    // sprite.
    _sprite->effects().dissolve_noise_scale = float(dissolve_noise_scale);
    Sprite2D* sprite = _sprite;
    _dissolve_tween = create_tween();
    _dissolve_tween
        ->tween_method<float>([sprite](float v) { sprite->effects().dissolve_amount = v; }, 0.0f, 1.0f,
                              dissolve_duration)
        .set_trans(TweenEasing::TRANS_CUBIC)
        .set_ease(TweenEasing::EASE_IN);
    const ObjectID id = get_instance_id();
    _dissolve_tween->tween_callback([id]() {
        if (auto* c = dynamic_cast<Corpse*>(ObjectDB::get_instance(id)); c != nullptr && c->is_inside_tree())
            c->queue_free();
    });
}
