/*
 * Builds the animal's sprite, clips and body, then alternates two states in the physics step:
 * idling counts a timer down, walking steers at a drawn target, and arrival starts the next idle.
 * The state sets the velocity, and the velocity left after the move picks the clip. Wander times
 * and targets draw on one shared helper, so a single generator can drive them all.
 */
#include "src/scenes/entities/animal/animal.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"

namespace {
// Frame i of a row gets its key at i / fps; the 6 walk frames at 8 fps make a 0.75 s loop with
// keys 0.125 s apart. The setter holds the sprite's raw pointer, so the sprite must live as long
// as the clip is played.
std::shared_ptr<Animation> sheet_clip(Sprite2D* sprite, int row, int frames, double fps) {
    auto clip = std::make_shared<Animation>();
    clip->set_length(double(frames) / fps);
    clip->set_loop_mode(Animation::LOOP_LINEAR);
    // Nearest interpolation keeps the value on whole frame numbers instead of blending between two
    // keys.
    const int track = clip->add_value_track(
        "Sprite", "frame", [sprite](const Variant& v) { sprite->set_frame(int(v.as_int())); },
        Animation::INTERPOLATION_NEAREST);
    for (int i = 0; i < frames; ++i)
        clip->insert_value_key(track, double(i) / fps, Variant(int64_t(row * FarmLivestockCatalog::ICON_COLUMNS + i)));
    return clip;
}
} // namespace

Animal::Animal(std::string species) : species_id(std::move(species)) {
    set_name("Animal");
    // With no layer of its own the body is met by no other body's mask, while its mask still stops
    // it at walls; animals therefore pass through one another.
    set_collision_layer(0);
    set_collision_mask(PhysicsLayers::WALLS);
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_hframes(int(FarmLivestockCatalog::ICON_COLUMNS));
    _sprite->set_vframes(int(FarmLivestockCatalog::ICON_ROWS));
    _sprite->set_offset({0.0f, -7.0f});
    // The sheet is chosen from the constructor's species; setup() replaces species_id but leaves
    // this texture as it is.
    const std::string sheet = FarmLivestockCatalog::get_sheet_path(species_id);
    if (!sheet.empty()) _sprite->set_texture(TextureLoader::load(sheet));
    _anim = make_child<AnimationPlayer>();
    _anim->set_name("AnimationPlayer");
    _anim->add_animation("idle", sheet_clip(_sprite, 0, 4, 4.0));
    _anim->add_animation("walk", sheet_clip(_sprite, 1, 6, 8.0));
    auto* shape = make_child<CollisionShape2D>();
    shape->set_name("CollisionShape2D");
    shape->set_shape(std::make_shared<CircleShape2D>(3.0f));
    _own_rng.randomize();
}

void Animal::_ready() {
    add_to_group(GameGroups::ISLAND_LIVESTOCK);
    _apply_growth_scale();
    // A draw of 0.5 gives 1.5 + 0.5 x 2.5 = 2.75 s.
    _idle_left = IDLE_MIN_SEC + _draw_unit() * (IDLE_MAX_SEC - IDLE_MIN_SEC);
    _target = get_position();
    _play("idle");
}

void Animal::setup(int64_t slot, const std::string& species, double progress, Rect2 bounds) {
    slot_index = slot;
    species_id = species;
    growth_progress = progress;
    wander_bounds = bounds;
    _apply_growth_scale();
}

// A progress that is not finite counts as 0, the rest is held to 0..1.
void Animal::set_growth_progress(double progress) {
    growth_progress = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    _apply_growth_scale();
}

// Guards the range again because setup() and the public field store the progress unchecked.
// Progress 0.4 gives 0.75 + 0.25 x 0.4 = 0.85.
float Animal::get_growth_scale() const {
    const double g = std::isfinite(growth_progress) ? std::clamp(growth_progress, 0.0, 1.0) : 0.0;
    return float(0.75 + 0.25 * g);
}

void Animal::_apply_growth_scale() {
    const float s = get_growth_scale();
    set_scale({s, s});
}

double Animal::_draw_unit() {
    if (_random != nullptr) return _random->randf();
    if (auto* farm = autoload<FarmManager>()) return farm->random().randf();
    return _own_rng.randf();
}

// Draws x before y, so a seeded generator repeats the same points. On the default rectangle an x
// draw of 0.25 gives -64 + 0.25 x 128 = -32.
Vector2 Animal::_draw_point() {
    const float x = wander_bounds.position.x + float(_draw_unit()) * wander_bounds.size.x;
    const float y = wander_bounds.position.y + float(_draw_unit()) * wander_bounds.size.y;
    return {x, y};
}

void Animal::_begin_idle() {
    _state = WanderState::IDLE;
    _idle_left = IDLE_MIN_SEC + _draw_unit() * (IDLE_MAX_SEC - IDLE_MIN_SEC);
    set_velocity({});
}

void Animal::_begin_walk() {
    _state = WanderState::WALK;
    _target = _draw_point();
    // The target is measured against the global position, so wander_bounds must be in global
    // coordinates. A point already within 4 px ends the walk at once, and a new idle time is
    // drawn.
    if (get_global_position().distance_to(_target) <= ARRIVE_DISTANCE) _begin_idle();
}

void Animal::_play(const char* name) {
    if (_anim == nullptr || !_anim->has_animation(name)) return;
    // Called on each physics step; restarting a clip that is already playing would hold it on its
    // first frame.
    if (_anim->get_current_animation() == name && _anim->is_playing()) return;
    _anim->play(name);
}

void Animal::_physics_process(double delta) {
    // Returns before the timer and the target are touched, so the animal later resumes the same
    // idle or walk.
    if (FarmTrustedTime::get_time_cheat_blocked_flag()) {
        set_velocity({});
        move_and_slide();
        _play("idle");
        return;
    }
    if (_state == WanderState::IDLE) {
        // The cap at 1 keeps a step longer than 0.125 s from overshooting zero and reversing the
        // velocity.
        const float weight = float(std::min(1.0, 8.0 * delta));
        set_velocity(get_velocity().lerp(Vector2(), weight));
        move_and_slide();
        _idle_left -= delta;
        if (_idle_left <= 0.0) _begin_walk();
    } else {
        const Vector2 to = _target - get_global_position();
        if (to.length() <= ARRIVE_DISTANCE) {
            _begin_idle();
        } else {
            const Vector2 dir = to.normalized();
            set_velocity(dir * WALK_SPEED);
            // A purely vertical walk has x 0 and so faces right.
            const bool left = dir.x < 0.0f;
            if (left != _facing_left) {
                _facing_left = left;
                _sprite->set_flip_h(left);
            }
            move_and_slide();
        }
    }
    _play(get_velocity().length() > WALK_ANIM_SPEED ? "walk" : "idle");
}
