/*
 * Builds an enemy's shot in code and decides what it hits and when it ends. Two areas of the same
 * radius share the work: the hit area carries the damage, while the shot area watches for hurt
 * areas, player attacks and walls. Direction and speed are checked, and the damage copied to the
 * hit area, once on first entering the tree, so they have to be set before that. A contact ends
 * the shot through a deferred call, an expired lifetime directly.
 */
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"

#include <cmath>

#include "engine/core/deferred.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

QM_REGISTER_SCENE(EnemyProjectile::SCENE_PATH, EnemyProjectile)

EnemyProjectile::EnemyProjectile()
    : EnemyProjectile("res://assets/Enemies/enemy_projectile/enemy_projectile", Color::from_html("#FF9F1C")) {}

EnemyProjectile::EnemyProjectile(const char* texture, Color light_color) {
    set_name("EnemyProjectile");
    speed = 75.0;
    damage = 10;
    _build(texture, light_color);
}

void EnemyProjectile::_build(const char* texture, Color light_color) {
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite2D");
    if (Ref<Texture2D> t = TextureLoader::load(texture)) _sprite->set_texture(t);

    auto* light = make_child<PointLight2D>();
    light->set_name(GameSettings::DEFAULT_LIGHT_NODE_NAME);
    light->set_color(light_color);
    light->set_energy(0.7f);
    light->set_texture_scale(0.25f);

    _hit_area = make_child<HitArea2D>();
    _hit_area->set_name("HitArea2D");
    _hit_area->set_collision_layer(PhysicsLayers::ENEMY_HITS);
    _hit_area->set_collision_mask(PhysicsLayers::PLAYER_HURT);
    auto* hit_shape = _hit_area->make_child<CollisionShape2D>();
    auto c = std::make_shared<CircleShape2D>();
    c->set_radius(3.0f);
    hit_shape->set_shape(c);

    _shot_area = make_child<Area2D>();
    _shot_area->set_name("ShotArea");
    // On no layer itself, the shot area cannot be detected by others; it only detects what its
    // mask names.
    _shot_area->set_collision_layer(0);
    _shot_area->set_collision_mask(PLAYER_ATTACK_AREA_MASK | PhysicsLayers::ENEMY_HURT | PhysicsLayers::WALLS);
    auto* shot_shape = _shot_area->make_child<CollisionShape2D>();
    auto c2 = std::make_shared<CircleShape2D>();
    c2->set_radius(3.0f);
    shot_shape->set_shape(c2);
    _shot_area->area_entered.connect([this](Area2D* a) { _on_area_entered(a); }, this);
    _shot_area->body_entered.connect([this](Node2D* b) { _on_body_entered(b); }, this);
}

// Runs its body once, so a shot moved to another parent keeps its direction and does not register
// its light again.
void EnemyProjectile::_enter_tree() {
    if (_entered) return;
    _entered = true;
    // A direction that is not finite or is shorter than about 0.001 cannot be normalized usefully,
    // so the shot flies the way its source faces, or right without a source. A usable one becomes
    // unit length: (3, 4) turns into (0.6, 0.8).
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || direction.length_squared() < 1e-6f) {
        float facing = 1.0f;
        if (auto* src = dynamic_cast<Enemy*>(_source.get()); src != nullptr && src->visuals != nullptr)
            facing = src->visuals->get_scale().x < 0.0f ? -1.0f : 1.0f;
        direction = Vector2(facing, 0.0f);
    } else {
        direction = direction.normalized();
    }
    // NaN, infinite and negative speeds all become 0, so the shot cannot fly backwards.
    if (!std::isfinite(speed) || speed < 0.0) speed = 0.0;
    // Taking these bits out spares an unblockable shot the contacts; _on_area_entered still checks
    // for player attacks that arrive through the rest of the mask.
    if (!blockable_by_player_attacks)
        _shot_area->set_collision_mask(_shot_area->get_collision_mask() & ~PLAYER_ATTACK_AREA_MASK);
    if (auto* settings = autoload<GameSettings>()) settings->register_owner_point_light(this, true);
    if (_sprite != nullptr) _sprite->set_rotation(direction.angle());
    if (_hit_area != nullptr) {
        // Damage and source mark are set before the area is enabled, so its first hit already
        // carries both.
        _hit_area->set_damage(damage);
        if (auto* clone = dynamic_cast<Enemy*>(_source.get());
            clone != nullptr && clone->is_in_group(GameGroups::RAID_DEFENDER))
            _hit_area->set_meta(HitArea2D::RAID_DEFENDER_SOURCE_META, Variant(clone->get_instance_id()));
        _hit_area->enabled(true);
    }
}

void EnemyProjectile::_process(double delta) {
    _lifetime_accum += delta;
    if (_lifetime_accum >= lifetime) finish();
}

// Several contacts in one frame queue a single finish. The deferred call holds the id instead of a
// pointer, so it does nothing if the shot has been freed by then.
void EnemyProjectile::_end_at_frame_end() {
    if (_ending) return;
    _ending = true;
    const ObjectID id = get_instance_id();
    call_deferred([id]() {
        if (auto* p = dynamic_cast<EnemyProjectile*>(ObjectDB::get_instance(id))) p->finish();
    });
}

void EnemyProjectile::_on_area_entered(Area2D* area) {
    if (area == nullptr || _finished) return;
    if (auto* hurt = dynamic_cast<HurtArea2D*>(area)) {
        Node* source = _source.get();
        // The shot passes through the one who fired it; without this it could end on its source's
        // own hurt area at the start.
        if (source != nullptr && hurt->get_hurt_owner() == source) return;
        if (_hit_area != nullptr) hurt->apply_hit_from(_hit_area);
        _end_at_frame_end();
        return;
    }
    // Any other area ends the shot, except a player's attack when the shot cannot be blocked.
    if (!blockable_by_player_attacks && _is_player_attack_area(area)) return;
    _end_at_frame_end();
}

// An area belongs to a player's attack if its hit area names an attacking player, or if the area
// itself or a near ancestor is in the player group. The climb is limited to ANCESTOR_SEARCH_DEPTH
// nodes, the area included.
bool EnemyProjectile::_is_player_attack_area(Area2D* area) {
    if (auto* hit = dynamic_cast<HitArea2D*>(area); hit != nullptr && hit->_find_attacking_player() != nullptr)
        return true;
    Node* n = area;
    for (int i = 0; i < ANCESTOR_SEARCH_DEPTH && n != nullptr; ++i, n = n->get_parent())
        if (n->is_in_group(GameGroups::PLAYER)) return true;
    return false;
}

// Whatever body the mask lets through stops the shot; no damage is dealt from here.
void EnemyProjectile::_on_body_entered(Node2D* body) {
    (void)body;
    _end_at_frame_end();
}
