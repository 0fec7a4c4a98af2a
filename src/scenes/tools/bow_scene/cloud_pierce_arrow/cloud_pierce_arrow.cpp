/*
 * Flies an arrow straight ahead, hitting targets on its way without stopping, until its lifetime
 * or an optional hit limit ends it. Each advance sweeps the step before moving, and on_sweep_hit
 * compares the targets recorded so far with the limit. Set direction and damage before the arrow
 * enters the tree, because _ready copies them into the rotation and the hit area.
 */
#include "src/scenes/tools/bow_scene/cloud_pierce_arrow/cloud_pierce_arrow.hpp"

#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/hit_area_2d.hpp"

QM_REGISTER_SCENE(CloudPierceArrow::SCENE_PATH, CloudPierceArrow)

CloudPierceArrow::CloudPierceArrow() {
    set_name("CloudPierceArrow");
    speed = DEFAULT_SPEED;
    damage = 10;
    lifetime_sec = DEFAULT_LIFETIME;
    _hit_area = add_player_hit_area({.shape = std::make_shared<CircleShape2D>(4.0f), .mask = HURT_AREA_SWEEP_MASK});
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_texture(TextureLoader::load(TEXTURE));
}

void CloudPierceArrow::reset_for_reuse() {
    Projectile::reset_for_reuse();
    speed = DEFAULT_SPEED;
    damage = 10;
    lifetime_sec = DEFAULT_LIFETIME;
    max_pierce = 0;
    if (_hit_area != nullptr) {
        _hit_area->set_attacking_player(nullptr);
        _hit_area->remove_meta(HitArea2D::RAID_DEFENDER_SOURCE_META);
    }
}

void CloudPierceArrow::_ready() {
    set_rotation(direction.angle());
    if (_hit_area != nullptr) _hit_area->set_damage(damage);
}

void CloudPierceArrow::advance(double delta) {
    const Vector2 motion = direction * float(speed * delta);
    const ObjectID self = get_instance_id();
    sweep_hits(motion, HURT_AREA_SWEEP_MASK);
    // A hit can finish or free the arrow, so the id is checked before any member is read.
    if (!ObjectDB::is_valid(self) || _finished) return;
    set_global_position(get_global_position() + motion);
}

void CloudPierceArrow::on_sweep_hit(Node* target) {
    (void)target;
    // With max_pierce at 3 the arrow ends once three targets are recorded.
    if (max_pierce > 0 && int64_t(_hit_targets.size()) >= max_pierce) finish();
}
