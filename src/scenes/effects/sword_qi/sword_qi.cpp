/*
 * Holds the qi hidden at its spawn point, reveals it, then flies it and fades it out. `setup`
 * stores the launch values; `_enter_tree` applies them to the nodes and starts `_process`, which
 * places the qi again each frame until `placed_long_enough` allows `reveal`. Then physics steps
 * run `advance` until the flight ends in `on_finished`. Physics processing stays off until the
 * reveal, so the qi neither moves nor sweeps while it is held.
 */
#include "src/scenes/effects/sword_qi/sword_qi.hpp"

#include <algorithm>

#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_frames.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(SwordQi::SCENE_PATH, SwordQi)

namespace {

constexpr float EPS2 = 0.00000001f;

Vector2 unit_or_right(Vector2 v) { return v.length_squared() > EPS2 ? v.normalized() : Vector2(1.0f, 0.0f); }

} // namespace

SwordQi::SwordQi() {
    set_name("SwordQi");
    speed = SPEED;
    damage = 10;
    max_distance = DEFAULT_TRAVEL_DISTANCE;

    auto shape = std::make_shared<RectangleShape2D>(HIT_BASE_SIZE);
    _hit_shape = shape.get();
    _hit = add_player_hit_area({.shape = shape, .mask = PhysicsLayers::ENEMY_HURT});

    _sprite = make_child<AnimatedSprite2D>();
    _sprite->set_name("AnimatedSprite2D");
    if (Ref<SpriteFrames> frames = SpriteFrames::load_sheet(SHEET)) _sprite->set_sprite_frames(frames);
    _light = _sprite->make_child<PointLight2D>();
    _light->set_name("PointLight2D");
    _light->set_color(Color::from_html("#9FE8FF"));
    _light->set_energy(LIGHT_ENERGY);
    _light->set_texture_scale(0.6f);
}

void SwordQi::setup(Vector2 spawn_global, Vector2 dir, int64_t amount, double travel_distance, Node* source) {
    _spawn = spawn_global;
    direction = unit_or_right(dir);
    damage = std::max<int64_t>(1, amount);
    max_distance = std::max(MIN_TRAVEL_DISTANCE, travel_distance);
    // The owner is kept as an instance id, so one freed during the flight is found as null by
    // `get_owner_node` instead of leaving a dangling pointer.
    _owner_id = source != nullptr ? source->get_instance_id() : ObjectID();
    set_physics_process(false);
    hide();
}

Node* SwordQi::get_owner_node() const { return dynamic_cast<Node*>(ObjectDB::get_instance(_owner_id)); }

void SwordQi::place_at_spawn(Vector2 spawn_global, Vector2 dir) {
    _spawn = spawn_global;
    // The overload without arguments passes a zero vector, which keeps the current direction.
    if (dir.length_squared() > EPS2) direction = dir.normalized();
    if (!is_inside_tree()) return;
    set_global_position(_spawn);
    set_global_rotation(direction.angle());
}

void SwordQi::_enter_tree() {
    Projectile::_enter_tree();
    // Top level takes the qi out of its parent's transform, so it does not follow a moving parent.
    set_top_level(true);
    set_physics_process(false);
    hide();
    _alpha = 0.0f;
    set_modulate(Color(1.0f, 1.0f, 1.0f, 0.0f));
    _sprite->hide();
    _light->set_enabled(false);
    _light->hide();
    // Scale the picture and the hit rectangle, both 12 px ahead of the qi's centre.
    const float forward = SPRITE_FORWARD_OFFSET * VISUAL_SCALE;
    _sprite->set_scale(Vector2(VISUAL_SCALE, VISUAL_SCALE));
    _sprite->set_position(Vector2(forward, 0.0f));
    if (Node2D* cs = dynamic_cast<Node2D*>(_hit->get_child(0))) cs->set_position(Vector2(forward, 0.0f));
    // 12 x 26 times 1.5 gives an 18 x 39 px rectangle.
    _hit_shape->set_size(HIT_BASE_SIZE * VISUAL_SCALE);
    if (Node* owner = get_owner_node()) WeaponAiWielderUtil::assign_weapon_hit_source(_hit, owner);
    // `setup` changes only the `damage` field, so the hit area gets the amount here.
    _hit->set_damage(damage);
    _placing_frame = 0;
    set_process(!_ready_to_fly && !_finished);
}

void SwordQi::_process(double delta) {
    (void)delta;
    if (_ready_to_fly || _finished) {
        set_process(false);
        return;
    }
    place_at_spawn();
    if (placed_long_enough(_placing_frame, _spawn, get_owner_node(), SPAWN_POSITION_EPSILON, SPAWN_MAX_PLAYER_DISTANCE))
        reveal();
}

void SwordQi::reveal() {
    set_process(false);
    place_at_spawn();
    _alpha = 1.0f;
    set_modulate(Color(1.0f, 1.0f, 1.0f, 1.0f));
    show();
    _sprite->show();
    _sprite->play("default");
    _light->show();
    if (auto* settings = autoload<GameSettings>())
        settings->register_world_point_light(_light, true, false);
    else
        _light->set_enabled(true);
    _ready_to_fly = true;
    set_physics_process(true);
}

void SwordQi::advance(double delta) {
    const Vector2 motion = direction * float(speed * delta);
    // The sweep comes before the move because `sweep_hits` starts from where the hit area stands.
    // At 300 px per second, a step of 1/60 s sweeps 5 px ahead and then moves those 5 px.
    sweep_hits(motion, PhysicsLayers::ENEMY_HURT);
    if (_finished) return;
    set_global_position(get_global_position() + motion);
}

bool SwordQi::on_finished() {
    _ready_to_fly = false;
    _hit->enabled(false);
    // The starting energy, which each step multiplies by its alpha: 0.9 at alpha 0.5 gives 0.45.
    // Scaling the light's current energy instead would compound from step to step.
    const float energy = _light->get_energy();
    _fade = create_tween();
    // The callbacks look the qi up by id, so they do nothing if it was freed before the tween
    // ended.
    const ObjectID id = get_instance_id();
    _fade
        ->tween_method<float>(
            [id, energy](float a) {
                auto* self = dynamic_cast<SwordQi*>(ObjectDB::get_instance(id));
                if (self == nullptr) return;
                self->_alpha = a;
                self->set_modulate(Color(1.0f, 1.0f, 1.0f, a));
                self->_light->set_energy(energy * a);
            },
            1.0f, 0.0f, FADE_OUT_SEC)
        .set_trans(TweenEasing::TRANS_SINE)
        .set_ease(TweenEasing::EASE_OUT);
    _fade->tween_callback([id]() {
        if (auto* self = dynamic_cast<Node*>(ObjectDB::get_instance(id))) self->queue_free();
    });
    // True keeps the node for the fade; the tween's last callback frees it.
    return true;
}
