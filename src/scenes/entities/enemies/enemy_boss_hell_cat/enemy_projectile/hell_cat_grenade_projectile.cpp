/*
 * Flies a sine arc by elapsed time and ends it with a single blast. The constructor builds the
 * child nodes, setup_throw() stores the flight, and _enter_tree() turns those values into the
 * working duration and damage, so the throw has to be set up before the grenade enters the tree.
 * _physics_process() then moves it until the time is up and hands over to _land_and_explode(),
 * which applies the damage, starts the effect and leaves the removal to a timer. _flying and
 * _exploded keep the blast from running twice.
 */
#include "src/scenes/entities/enemies/enemy_boss_hell_cat/enemy_projectile/hell_cat_grenade_projectile.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

QM_REGISTER_SCENE(HellCatGrenadeProjectile::SCENE_PATH, HellCatGrenadeProjectile)

namespace {

constexpr const char* ART = "res://assets/Enemies/enemy_boss_hell_cat/";

// NaN and infinity fail as well as zero and negatives, so the -1.0 defaults of setup_throw() leave
// the fields untouched.
bool positive_finite(double v) { return std::isfinite(v) && v > 0.0; }

// A clip stepping an animated sprite through its frames of `anim`; `show` shows it while it runs.
std::shared_ptr<Animation> frames_clip(AnimatedSprite2D* sprite, const std::string& anim, double fps, bool loop,
                                       AnimatedSprite2D* hide) {
    auto clip = std::make_shared<Animation>();
    // A missing sheet or an empty animation counts as one frame, which keeps the clip length above
    // zero. Six frames at 12 fps would give 0.5 s, with keys 1/12 s apart.
    const int count = sprite->get_sprite_frames() != nullptr ? sprite->get_sprite_frames()->get_frame_count(anim) : 1;
    clip->set_length(std::max(1, count) / fps);
    clip->set_loop_mode(loop ? Animation::LOOP_LINEAR : Animation::LOOP_NONE);
    // The callback holds raw sprite pointers, so the clip must not outlive the sprites; here both
    // belong to the same grenade.
    const int t = clip->add_value_track(".", "frame", [sprite, anim, hide](const Variant& v) {
        if (sprite->get_animation() != anim) sprite->set_animation(anim);
        sprite->set_visible(true);
        // The explosion clip passes the grenade sprite here, so its keys swap the grenade for the
        // blast.
        if (hide != nullptr) hide->set_visible(false);
        sprite->set_frame(int(v.as_int()));
    });
    for (int i = 0; i < std::max(1, count); ++i) clip->insert_value_key(t, double(i) / fps, Variant(int64_t(i)));
    return clip;
}

} // namespace

HellCatGrenadeProjectile::HellCatGrenadeProjectile() {
    set_name("HellCatGrenadeProjectile");
    // On no layer and with an empty mask, the grenade's own area takes no part in collisions;
    // damage goes through _hit_area instead.
    set_collision_layer(0);
    set_collision_mask(0);
    auto* own = make_child<CollisionShape2D>();
    own->set_shape(std::make_shared<CircleShape2D>(4.0f));

    std::string error;
    _sprite = make_child<AnimatedSprite2D>();
    _sprite->set_name("Sprite2D");
    if (Ref<SpriteFrames> f = SpriteFrames::load_sheet(std::string(ART) + "hell_cat_grenade", &error)) {
        _sprite->set_sprite_frames(f);
        _sprite->set_animation("idle");
    } else {
        push_error("HellCatGrenadeProjectile: " + error);
    }
    _blast = make_child<AnimatedSprite2D>();
    _blast->set_name("ExplosionSprite");
    _blast->set_visible(false);
    if (Ref<SpriteFrames> f = SpriteFrames::load_sheet(std::string(ART) + "explosion", &error)) {
        _blast->set_sprite_frames(f);
        _blast->set_animation("explosion");
    }

    _light = make_child<PointLight2D>();
    _light->set_name(GameSettings::DEFAULT_LIGHT_NODE_NAME);
    _light->set_color(Color::from_html("#FF9F1C"));
    _light->set_energy(0.8f);
    _light->set_texture_scale(0.3f);

    _hit_area = make_child<HitArea2D>();
    _hit_area->set_name("HitArea2D");
    _hit_area->set_collision_layer(PhysicsLayers::ENEMY_HITS);
    _hit_area->set_collision_mask(PhysicsLayers::PLAYER_HURT);
    _hit_area->make_child<CollisionShape2D>()->set_shape(std::make_shared<CircleShape2D>(6.0f));
    // Stays off: the blast finds its targets with its own query and uses this area only as the hit
    // source given to apply_hit_from().
    _hit_area->enabled_immediate(false);

    _anim = make_child<AnimationPlayer>();
    _anim->set_name("AnimationPlayer");
    // Built after the sheets are loaded, because frames_clip() reads the frame count at once.
    _anim->add_animation("idle", frames_clip(_sprite, "idle", 8.0, true, nullptr));
    _anim->add_animation("explosion", frames_clip(_blast, "explosion", 12.0, false, _sprite));
    _results.reserve(BLAST_RESULTS);
}

void HellCatGrenadeProjectile::setup_throw(Vector2 spawn_global, Vector2 target_global, int64_t amount, Node* enemy,
                                           double arc_h, double duration, double blast_radius) {
    set_position(spawn_global);
    _start_global = spawn_global;
    _target_global = target_global;
    // An amount of 0 or less still deals 1 damage.
    damage = std::max<int64_t>(1, amount);
    // A weak reference, since the thrower may be freed while the grenade is in the air.
    _source = WeakRef<Node>(enemy);
    if (positive_finite(arc_h)) arc_height = arc_h;
    if (positive_finite(duration)) flight_duration = duration;
    if (positive_finite(blast_radius)) explosion_radius = blast_radius;
}

void HellCatGrenadeProjectile::_enter_tree() {
    // The setup runs once; entering the tree again neither restarts the flight nor registers the
    // light a second time.
    if (_entered) return;
    _entered = true;
    // Both points at the origin are taken as no throw set up: the grenade then rises and falls
    // where it stands.
    if (_start_global == Vector2() && _target_global == Vector2())
        _start_global = _target_global = get_global_position();
    // The lower bound keeps the division in _arc_point() away from zero: 0.05 s becomes 0.12 s,
    // and so does a NaN.
    _duration = std::max(MIN_DURATION_SEC, std::isfinite(flight_duration) ? flight_duration : MIN_DURATION_SEC);
    set_monitoring(false);
    set_monitorable(false);
    for (Node* c : get_children())
        if (auto* s = dynamic_cast<CollisionShape2D*>(c)) s->set_disabled(true);
    if (_hit_area != nullptr) {
        _hit_area->set_damage(damage);
        _hit_area->enabled(false);
        // If the thrower is already gone or is not an Enemy, the cast gives null and the meta is
        // left unset.
        if (auto* clone = dynamic_cast<Enemy*>(_source.get());
            clone != nullptr && clone->is_in_group(GameGroups::RAID_DEFENDER))
            _hit_area->set_meta(HitArea2D::RAID_DEFENDER_SOURCE_META, Variant(clone->get_instance_id()));
        _hit_area->set_meta(HitArea2D::SUPPRESS_WEAPON_HIT_AFFIXES_META, Variant(true));
    }
    if (auto* settings = autoload<GameSettings>()) settings->register_owner_point_light(this, true);
    if (_anim != nullptr && _anim->has_animation("idle")) _anim->play("idle");
}

Vector2 HellCatGrenadeProjectile::_arc_point(double elapsed) const {
    // Clamped because _physics_process() also asks for a point one step ahead, which can lie past
    // the end of the flight.
    const double t = std::clamp(elapsed / _duration, 0.0, 1.0);
    const Vector2 ground = _start_global + (_target_global - _start_global) * float(t);
    // Y grows downward, so subtracting lifts the grenade. With an arc_height of 52 it is about 37
    // px up at a quarter of the flight, 52 px at the middle and back on the ground line at the
    // end.
    return ground - Vector2(0.0f, float(std::sin(t * Math::PI) * arc_height));
}

void HellCatGrenadeProjectile::_physics_process(double delta) {
    if (!_flying || _exploded) return;
    _elapsed += delta;
    if (_elapsed >= _duration) {
        // The last step usually overshoots the duration, so the position is set to the target
        // itself, not to a computed point.
        set_global_position(_target_global);
        _land_and_explode();
        return;
    }
    const Vector2 now = _arc_point(_elapsed);
    set_global_position(now);
    // The sprite turns toward where the next step will lead. Below 0.1 px (0.01 squared) the angle
    // would mean little, so the old rotation stays.
    const Vector2 ahead = _arc_point(_elapsed + delta) - now;
    if (_sprite != nullptr && ahead.length_squared() > 0.01f) _sprite->set_rotation(ahead.angle());
}

void HellCatGrenadeProjectile::_land_and_explode() {
    if (_exploded) return;
    // The flags change before any damage is dealt, so a hit reaction that leads back here returns
    // at the check above.
    _exploded = true;
    _flying = false;
    set_physics_process(false);
    _blast_hits = _apply_blast_damage();
    _play_explosion_effect();
}

int HellCatGrenadeProjectile::_apply_blast_damage() {
    if (_hit_area == nullptr) return 0;
    // damage is a public field and may have changed since _enter_tree() copied it.
    _hit_area->set_damage(damage);
    const Vector2 here = get_global_position();
    const float radius = float(std::max(4.0, std::isfinite(explosion_radius) ? explosion_radius : 4.0));
    int hits = 0;
    if (PhysicsWorld2D* world = PhysicsWorld2D::for_node(this)) {
        _query.shape = std::make_shared<CircleShape2D>(radius);
        _query.transform = Transform2D(0.0f, here);
        _query.collision_mask = PhysicsLayers::PLAYER_HURT;
        _query.collide_with_areas = true;
        _query.collide_with_bodies = false;
        world->intersect_shape_into(_query, _results, BLAST_RESULTS);
        for (const PhysicsShapeResult& r : _results) {
            auto* hurt = dynamic_cast<HurtArea2D*>(ObjectDB::get_instance(r.collider_id));
            if (hurt == nullptr) continue;
            // The owner's group decides when there is an owner; otherwise the hurt area's own
            // group does.
            Node* owner = hurt->get_hurt_owner();
            const bool player =
                owner != nullptr ? owner->is_in_group(GameGroups::PLAYER) : hurt->is_in_group(GameGroups::PLAYER);
            if (!player) continue;
            hurt->apply_hit_from(_hit_area);
            // Counts each player area reached, whatever apply_hit_from() reports, so a refused hit
            // is not tried again by the fallback below.
            ++hits;
        }
    }
    // The fallback runs only when the query reached no player area, which includes having no
    // physics world.
    if (hits > 0) return hits;
    SceneTree* tree = get_tree();
    if (tree == nullptr) return 0;
    for (Node* n : tree->get_nodes_in_group(GameGroups::PLAYER)) {
        if (dynamic_cast<Node2D*>(n) == nullptr) continue;
        auto* hurt = dynamic_cast<HurtArea2D*>(n->get_node_or_null("HurtArea2D"));
        // Measures to the hurt area's origin, not its edge: with a radius of 50, an origin 55 px
        // away is missed even if its shape reaches closer.
        if (hurt == nullptr || hurt->get_global_position().distance_to(here) > float(explosion_radius)) continue;
        hurt->apply_hit_from(_hit_area);
        ++hits;
    }
    return hits;
}

void HellCatGrenadeProjectile::_play_explosion_effect() {
    if (_sprite != nullptr) _sprite->set_rotation(0.0f);
    if (auto* audio = autoload<AudioManager>()) audio->play_explosion_sfx(get_global_position());
    double wait = DEFAULT_WAIT_SEC;
    if (_anim != nullptr && _anim->has_animation("explosion")) {
        _anim->play("explosion");
        // Removal waits for the full clip; DEFAULT_WAIT_SEC applies only when there is no clip to
        // play.
        wait = _anim->get_animation("explosion")->get_length();
    }
    if (_light != nullptr) _light->set_visible(false);
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    // The timer callback looks the grenade up by id, so one freed earlier gives null instead of a
    // stale pointer.
    const ObjectID id = get_instance_id();
    tree->create_timer(wait, true)->timeout.connect([id]() {
        if (auto* g = dynamic_cast<HellCatGrenadeProjectile*>(ObjectDB::get_instance(id));
            g != nullptr && g->is_inside_tree())
            g->queue_free();
    });
}
