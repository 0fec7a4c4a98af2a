/*
 * Flies one bullet and decides what each contact does to it. configure stores the shot's flags and
 * _ready applies them to sprite, light and hit area. Each advance first sweeps the hurt areas,
 * then casts a ray at walls and enemy bodies, and the answer is to fly on, bounce or end. A bounce
 * sets the new position itself and marks the frame as handled, so the normal step is skipped. The
 * previous position is kept up to date for finding a surface when a contact brings no normal.
 */
#include "src/scenes/tools/gun_scene/gun_projectile/gun_projectile.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(GunProjectile::SCENE_PATH, GunProjectile)

namespace {

// Compared with squared lengths, so it stands for a length of 0.0001.
constexpr float EPS2 = 0.00000001f;
// The bullet scene's own flight values.
constexpr double BULLET_SPEED = 260.0;

struct WallNormal {
    const char* wall;
    const char* door;
    Vector2 normal;
};
// Normals point into the room, with y growing downwards: the north wall pushes a bullet to (0, 1).
// A door shares the normal of the wall it sits in.
constexpr WallNormal WALL_NORMALS[] = {
    {"WallNorth", "DoorNorth", {0.0f, 1.0f}},
    {"WallSouth", "DoorSouth", {0.0f, -1.0f}},
    {"WallEast", "DoorEast", {-1.0f, 0.0f}},
    {"WallWest", "DoorWest", {1.0f, 0.0f}},
};

} // namespace

GunProjectile::GunProjectile() {
    set_name("GunProjectile");
    speed = speed_default = BULLET_SPEED;
    damage = DEFAULT_DAMAGE;
    lifetime_sec = lifetime_default = DEFAULT_LIFETIME;
    // Two masks for two tests: this one is for the ray that finds solid bodies, hurt_sweep_mask
    // for the sweep that deals the hits.
    contact_mask = PhysicsLayers::WALLS | PhysicsLayers::ENEMY_BODY;
    hurt_sweep_mask = PhysicsLayers::PLAYER_HIT_MASK;

    // Each bullet has a circle of its own because _apply_visual_scale changes the radius; a shared
    // shape would resize other bullets too.
    _hit_circle = std::make_shared<CircleShape2D>(HIT_RADIUS);
    _hit_area = add_player_hit_area({.shape = _hit_circle, .mask = PhysicsLayers::PLAYER_HIT_MASK});

    _light = make_child<PointLight2D>();
    _light->set_name("PointLight2D");
    _light->set_texture(PointLight2D::make_radial_texture(32));
    _light->set_energy(0.7f);
    _light->set_texture_scale(0.25f);

    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_texture(TextureLoader::load(TEXTURE));
    _ray.exclude.reserve(2);
}

float GunProjectile::get_hit_radius() const { return _hit_circle ? _hit_circle->get_radius() : 0.0f; }

// Brings a used bullet back to its state before configure. Tint and scale are only reset as values
// here; configure or _ready puts them on the nodes.
void GunProjectile::reset_for_reuse() {
    Projectile::reset_for_reuse();
    direction = Vector2(1.0f, 0.0f);
    speed = speed_default;
    damage = DEFAULT_DAMAGE;
    lifetime_sec = lifetime_default;
    piercing = affix_piercing = false;
    ricochet_remaining = 0;
    _powered = false;
    _visual_scale_mult = 1.0;
    _outgoing_damage_mult = 1.0;
    _has_previous_position = false;
    _ricochet_handled_this_frame = false;
    if (_hit_area != nullptr) {
        // The former shooter's credit, marker and damage factor would otherwise count for the next
        // shot's hits.
        _hit_area->set_attacking_player(nullptr);
        _hit_area->remove_meta(HitArea2D::RAID_DEFENDER_SOURCE_META);
        _hit_area->set_ricochet_segment_dedupe_enabled(false);
        _hit_area->begin_ricochet_segment();
        _hit_area->set_outgoing_damage_mult(1.0);
    }
    if (_sprite != nullptr) {
        _sprite->set_visible(true);
        _sprite->set_rotation(0.0f);
    }
    if (_light != nullptr) _light->set_visible(true);
}

// Works before and after the bullet is ready. Before, it only stores values and _ready applies
// them; after, it applies them at once.
void GunProjectile::configure(bool powered, double scale_mult, bool skill_piercing, const ProjectileAffixMods& mods,
                              double outgoing_damage_mult) {
    piercing = skill_piercing;
    // Skill piercing takes precedence: it switches off the affix kind and, below, the powered
    // critical.
    affix_piercing = !skill_piercing && mods.enemy_piercing;
    ricochet_remaining = std::max<int64_t>(0, mods.has_ricochet ? mods.ricochet_count : 0);
    _powered = powered && !skill_piercing;
    spawn_critical = _powered;
    // The factor can only lower the damage: 0.5 stays, 1.4 becomes 1, and a value that is not
    // finite counts as 1.
    _outgoing_damage_mult = std::isfinite(outgoing_damage_mult) ? std::clamp(outgoing_damage_mult, 0.0, 1.0) : 1.0;
    _visual_scale_mult = powered && std::isfinite(scale_mult) ? scale_mult : 1.0;
    // A skill shot is at least 1.15 times the normal size; a larger powered scale such as 1.35
    // would stay.
    if (skill_piercing) _visual_scale_mult = std::max(_visual_scale_mult, 1.15);
    if (is_node_ready()) {
        _apply_visual_scale();
        _apply_color_tint();
        _apply_hit_area_damage();
    }
}

void GunProjectile::set_powered_visual(bool powered, double scale_mult) {
    _visual_scale_mult = powered && std::isfinite(scale_mult) ? scale_mult : 1.0;
    if (!is_node_ready()) return;
    _apply_visual_scale();
    _apply_color_tint();
}

// The first match wins, so a piercing bullet with bounces shows the piercing colour. The ricochet
// colour goes with the last bounce, as _try_ricochet tints again after counting down.
Color GunProjectile::_current_tint() const {
    if (piercing || affix_piercing) return TINT_PIERCING;
    if (ricochet_remaining > 0) return TINT_RICOCHET;
    if (_powered) return TINT_POWERED;
    return TINT_NORMAL;
}

void GunProjectile::_apply_color_tint() {
    const Color tint = _current_tint();
    if (_sprite != nullptr) _sprite->set_modulate(tint);
    if (_light != nullptr) _light->set_color(tint);
}

void GunProjectile::_apply_visual_scale() {
    const float s = float(_visual_scale_mult);
    if (_sprite != nullptr) _sprite->set_scale(Vector2(s, s));
    // The hit circle grows from its own base radius, so scaling again never compounds.
    if (_hit_circle) _hit_circle->set_radius(_visual_scale_mult > 1.0 ? HIT_RADIUS * s : HIT_RADIUS);
}

void GunProjectile::_apply_hit_area_damage() {
    if (_hit_area == nullptr) return;
    _hit_area->set_damage(damage);
    _hit_area->set_outgoing_damage_mult(_outgoing_damage_mult);
    // Needed only for bullets that bounce: each stretch between bounces is a segment of its own
    // for the hit area, and _try_ricochet opens the next one.
    if (ricochet_remaining > 0) _hit_area->set_ricochet_segment_dedupe_enabled(true);
}

void GunProjectile::_face_direction() {
    if (_sprite != nullptr) _sprite->set_rotation(direction.angle());
}

void GunProjectile::_ready() {
    // Without a start point the first surface search would have no travel to work with.
    _previous_global_position = get_global_position();
    _has_previous_position = true;
    _apply_visual_scale();
    _apply_color_tint();
    // The light is registered once per bullet object; reset_for_reuse leaves this flag alone, so a
    // reused bullet doesn't register again.
    if (!_light_registered) {
        _light_registered = true;
        if (auto* settings = autoload<GameSettings>()) settings->register_owner_point_light(this, true);
    }
    _face_direction();
    _apply_hit_area_damage();
}

// ------------------------------------------------------------------------------------------ flight

PhysicsRayResult GunProjectile::_cast_contact(Vector2 from, Vector2 to, bool hit_from_inside) {
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(this);
    if (world == nullptr) return {};
    // The query object is a member and is reused, so each field that varies must be set again on
    // each cast.
    _ray.from = from;
    _ray.to = to;
    _ray.collision_mask = contact_mask;
    _ray.collide_with_bodies = true;
    _ray.collide_with_areas = false;
    _ray.hit_from_inside = hit_from_inside;
    return world->intersect_ray(_ray);
}

void GunProjectile::advance(double delta) {
    _ricochet_handled_this_frame = false;
    // At 260 pixels per second and 60 frames per second this is about 4.3 pixels.
    const Vector2 motion = direction * float(speed * delta);
    // A hit in the sweep can end this bullet. The id is taken beforehand so that the check after
    // the sweep doesn't touch a member of a deleted object; its order before _finished matters.
    const ObjectID self = get_instance_id();
    sweep_hits(motion, hurt_sweep_mask);
    if (!ObjectDB::is_valid(self) || _finished) return;

    const Vector2 from = get_global_position();
    const PhysicsRayResult hit = _cast_contact(from, from + motion, false);
    // A false answer means that the contact has already placed or ended the bullet, so the step
    // below must not move it again.
    if (hit.hit && hit.collider != nullptr && !_on_body_contact(hit.collider, hit)) return;
    if (_finished || _ricochet_handled_this_frame) return;
    _previous_global_position = from;
    _has_previous_position = true;
    set_global_position(from + motion);
}

void GunProjectile::on_sweep_hit(Node* target) {
    (void)target;
    // The target's hurt area took the hit. A bullet with bounces left flies on into the body behind it and
    // bounces off that (advance's contact ray); any other bullet that does not pierce ends here.
    if (!piercing && !affix_piercing && ricochet_remaining <= 0) _request_destroy();
}

bool GunProjectile::is_friendly_summon(Node* node) {
    Node* n = node;
    // Starts at the node itself and climbs a limited number of parents, since the body that was
    // hit may be a child of the summon.
    for (int i = 0; i < ANCESTOR_SEARCH_DEPTH && n != nullptr; ++i, n = n->get_parent()) {
        if (auto* enemy = dynamic_cast<Enemy*>(n); enemy != nullptr && enemy->is_justice_summon()) return true;
        if (WeaponAiWielderUtil::is_justice_summon(n)) return true;
    }
    return false;
}

// Returns true to fly on and false when the bullet has bounced or ended. The order counts: the
// player and friendly summons come first, so that a bullet passes them rather than bouncing off.
bool GunProjectile::_on_body_contact(Node* body, const PhysicsRayResult& hit) {
    if (_ricochet_handled_this_frame) return true;
    if (body->is_in_group(GameGroups::PLAYER)) return true;
    if (is_friendly_summon(body)) return true;
    if (dynamic_cast<Enemy*>(body) != nullptr && (piercing || affix_piercing)) return true;
    if (_try_ricochet(body, hit.normal, hit.position)) return false;
    // Reached by walls and other solid bodies when no bounce is possible: a skill shot passes
    // through them, while a bullet with only affix piercing ends there.
    if (piercing) return true;
    // Moved to the contact point first, so the bullet ends on the surface and not a step short of
    // it.
    set_global_position(hit.position);
    _request_destroy();
    return false;
}

bool GunProjectile::_try_ricochet(Node* collider, Vector2 known_normal, Vector2 known_point) {
    if (ricochet_remaining <= 0 || _ricochet_handled_this_frame) return false;
    Vector2 point = known_point;
    Vector2 normal = known_normal;
    // A contact without a usable normal starts a search for one; if that fails too, no bounce is
    // spent.
    if (normal.length_squared() < 0.0001f && !_query_ricochet_surface(collider, point, normal)) return false;
    if (normal.length_squared() < 0.0001f) return false;
    normal = normal.normalized();
    // Mirrors the flight about the surface: (0.6, 0.8) on a floor with normal (0, -1) has a dot
    // product of -0.8 and becomes (0.6, -0.8).
    Vector2 reflected = direction - normal * (2.0f * direction.dot(normal));
    if (reflected.length_squared() < EPS2) reflected = normal;
    direction = reflected.normalized();
    ricochet_remaining -= 1;
    // Lifts the bullet one and a half 60 Hz steps off the surface, 6.5 pixels at speed 260, so
    // that the next ray doesn't start on the same wall.
    const float separation = std::max(RICOCHET_SEPARATION, float(speed / 60.0 * 1.5));
    set_global_position(point + normal * separation);
    _previous_global_position = get_global_position();
    _has_previous_position = true;
    _ricochet_handled_this_frame = true;
    _face_direction();
    _apply_color_tint();
    // After a bounce the same target may be hit again, so both the sweep's list and the hit area's
    // segment start afresh.
    _hit_targets.clear();
    if (_hit_area != nullptr) _hit_area->begin_ricochet_segment();
    return true;
}

bool GunProjectile::_query_ricochet_surface(Node* collider, Vector2& point, Vector2& normal) {
    const Vector2 at = get_global_position();
    const Vector2 travel = _has_previous_position ? at - _previous_global_position : Vector2();
    const bool moved = travel.length_squared() > 0.01f;
    PhysicsRayResult r;
    // Looks along the last stretch of travel and a little past it; a bullet that moved 0.1 pixel
    // or less probes both ways along its direction instead.
    if (moved)
        r = _cast_contact(_previous_global_position, at + travel.normalized() * RICOCHET_SURFACE_PROBE, true);
    else
        r = _cast_contact(at - direction * RICOCHET_SURFACE_PROBE, at + direction * RICOCHET_SURFACE_PROBE, true);
    // Later casts run only if the one before gave no usable normal: first 32 pixels backwards,
    // then to the previous position.
    if (!r.hit || r.normal.length_squared() < 0.0001f) r = _cast_contact(at, at - direction * 32.0f, true);
    if ((!r.hit || r.normal.length_squared() < 0.0001f) && moved)
        r = _cast_contact(at, _previous_global_position, true);
    if (r.hit && r.normal.length_squared() >= 0.0001f) {
        point = r.position;
        normal = r.normal;
        return true;
    }
    if (collider == nullptr) return false;
    // No ray found a surface, so the bullet's own place serves as the contact point and the normal
    // is estimated.
    point = at;
    normal = _estimate_surface_from_collider(collider);
    return normal.length_squared() >= 0.0001f;
}

Vector2 GunProjectile::_estimate_surface_from_collider(Node* collider) const {
    // The collider may be a nameless part of a wall, so its parents are searched for a known wall
    // or door name too.
    for (Node* n = collider; n != nullptr; n = n->get_parent()) {
        if (dynamic_cast<Node2D*>(n) == nullptr) continue;
        const std::string& name = n->get_name();
        for (const WallNormal& w : WALL_NORMALS)
            if (name == w.wall || name == w.door) return w.normal;
    }
    const Vector2 at = get_global_position();
    const Vector2 travel = _has_previous_position ? at - _previous_global_position : Vector2();
    const Vector2 ref = travel.length_squared() > 0.01f ? travel : direction;
    if (ref.length_squared() >= 0.0001f) {
        // Takes the wall to be square to the stronger axis of travel: (3, 1) gives (-1, 0). Equal
        // parts go to the y axis.
        if (std::fabs(ref.x) > std::fabs(ref.y)) return ref.x > 0.0f ? Vector2(-1.0f, 0.0f) : Vector2(1.0f, 0.0f);
        return ref.y > 0.0f ? Vector2(0.0f, -1.0f) : Vector2(0.0f, 1.0f);
    }
    auto* c2d = dynamic_cast<Node2D*>(collider);
    if (c2d == nullptr) return -direction;
    const Vector2 away = at - c2d->get_global_position();
    // Last resort: away from the collider's centre, or straight back if the bullet sits on that
    // centre.
    return away.length_squared() < 0.01f ? -direction : away.normalized();
}
