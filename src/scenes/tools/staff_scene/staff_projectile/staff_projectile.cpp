/*
 * Flies the staff's bolt and, for a burst, turns the first contact into an area blast. Plain
 * player and summon bolts use GunProjectile's flight; explosive and raid-defender bolts take their
 * own path in advance, which checks hurt areas first and bodies second. A blast runs once: it
 * stops the bolt, deals damage by the shooter's kind, then plays the explosion clip, whose end
 * disposes of the bolt. Damage calls can free nodes, so objects are kept as ids and looked up
 * again after each such call. Bolts are reused, so state added here must also be cleared in
 * reset_for_reuse.
 */
#include "src/scenes/tools/staff_scene/staff_projectile/staff_projectile.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/melee_tool_parts.hpp"
#include "src/scenes/tools/ranged_shot_math.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"
#include "src/scripts/game_camera.hpp"

QM_REGISTER_SCENE(StaffProjectile::SCENE_PATH, StaffProjectile)

namespace {

constexpr double BOLT_SPEED = 180.0;
// Counts the starting node too: a walk of 12 looks at the node and 11 parents.
constexpr int ANCESTORS = 12;

// Null when the object is gone or is not a T, so one test covers both.
template <class T>
T* live(ObjectID id) {
    return dynamic_cast<T*>(ObjectDB::get_instance(id));
}

// The first Enemy, or member of the group "enemy", among the node and its ancestors.
Node* enemy_of(Node* node) {
    Node* n = node;
    for (int i = 0; i < ANCESTORS && n != nullptr; ++i, n = n->get_parent())
        if (dynamic_cast<Enemy*>(n) != nullptr || n->is_in_group(GameGroups::ENEMY)) return n;
    return nullptr;
}

// A hurt area of a living enemy: the first Enemy (not dead) or "enemy" member above it decides.
Node* living_enemy_of_hurt_area(HurtArea2D* hurt) {
    // A dead Enemy ends the search with null rather than letting a group member further up answer
    // for it.
    Node* n = hurt->get_parent();
    for (int i = 0; i < ANCESTORS && n != nullptr; ++i, n = n->get_parent()) {
        if (auto* enemy = dynamic_cast<Enemy*>(n)) return enemy->active_state == Enemy::State::DEAD ? nullptr : n;
        if (n->is_in_group(GameGroups::ENEMY)) return n;
    }
    return nullptr;
}

Node* player_of(Node* node) {
    Node* n = node;
    for (int i = 0; i < ANCESTORS && n != nullptr; ++i, n = n->get_parent())
        if (dynamic_cast<PlayerBody*>(n) != nullptr || n->is_in_group(GameGroups::PLAYER)) return n;
    return nullptr;
}

// The node itself counts as within, so a direct hit on the body with that id matches as well.
bool is_within(Node* node, ObjectID id, int depth) {
    Node* n = node;
    for (int i = 0; i < depth && n != nullptr; ++i, n = n->get_parent())
        if (n->get_instance_id() == id) return true;
    return false;
}

// Gives -1 when no health component is found; the blast code then falls back on the rolled damage,
// since it has no difference to measure.
int64_t health_of(Node* n) {
    HealthComponent* h = nullptr;
    if (auto* e = dynamic_cast<Enemy*>(n)) h = e->health_component;
    if (h == nullptr && n != nullptr) h = dynamic_cast<HealthComponent*>(n->find_child("HealthComponent", false));
    return h != nullptr ? h->get_current_health() : -1;
}

} // namespace

StaffProjectile::StaffProjectile() {
    set_name("StaffProjectile");
    speed = speed_default = BOLT_SPEED;
    if (_sprite != nullptr) _sprite->set_texture(TextureLoader::load(TEXTURE));
    _explosion_sprite = make_child<Sprite2D>();
    _explosion_sprite->set_name("Explosion");
    _explosion_sprite->set_texture(TextureLoader::load(EXPLOSION_TEXTURE));
    _explosion_sprite->set_hframes(EXPLOSION_FRAMES);
    _explosion_sprite->set_visible(false);
    _explosion_sprite->set_z_index(2);
    _explosion_player = make_child<AnimationPlayer>();
    _explosion_player->set_name("AnimationPlayer");
    auto clip = MeleeToolParts::make_clip(EXPLOSION_LENGTH);
    Sprite2D* frames = _explosion_sprite;
    // The track writes through a plain pointer to the sprite, which is a child of the same bolt as
    // the player that drives it.
    const int t = clip->add_value_track("Explosion", "frame", [frames](const Variant& v) {
        if (v.is<int64_t>()) frames->set_frame(int(v.get<int64_t>()));
    });
    // Spaces the frames evenly from 0; the last starts one frame's share before the end, so it too
    // is seen for its full time.
    for (int i = 0; i < EXPLOSION_FRAMES; ++i)
        clip->insert_value_key(t, EXPLOSION_LENGTH * double(i) / EXPLOSION_FRAMES, Variant(int64_t(i)));
    _explosion_player->add_animation(ANIM_EXPLOSION, clip);
    const ObjectID self = get_instance_id();
    // The handler finds the bolt by id and acts only while _explosion_vfx_playing is set, so a
    // late or repeated end signal does not dispose of it twice.
    _explosion_player->animation_finished.connect(
        [self](const std::string& name) {
            auto* bolt = live<StaffProjectile>(self);
            if (bolt == nullptr || name != ANIM_EXPLOSION || !bolt->_explosion_vfx_playing) return;
            bolt->_explosion_vfx_playing = false;
            bolt->dispose();
        },
        this);
    // Room is set aside once, so the repeated sweeps and usual blasts need not grow these buffers.
    _trigger_query.exclude.reserve(2);
    _trigger_results.reserve(SWEEP_MAX_RESULTS);
    _blast_targets.reserve(64);
    // _process serves the explosion clip alone, so it stays off until _play_explosion_vfx turns it
    // on.
    set_process(false);
}

// Brings a used bolt back to a plain player bolt. The masks and layers must be restored along with
// the flags: setup_for_raid_defender turns them toward the player, and a bolt reused without this
// would keep hitting the player's side.
void StaffProjectile::reset_for_reuse() {
    GunProjectile::reset_for_reuse();
    _explosive = false;
    _explosion_radius = 80.0;
    _explosion_damage_mult = 2.0;
    _exploded = false;
    _burst_visual = false;
    _explosion_vfx_playing = false;
    _explosion_time = 0.0;
    _suppress_staff_exclusive_affixes = false;
    _staff_split_triggered = false;
    _split_exclude_enemy_id = 0;
    _explosion_split_exclude_enemy_id = 0;
    _raid_defender_source = ObjectID();
    _raid_defender_mode = false;
    contact_mask = PhysicsLayers::WALLS | PhysicsLayers::ENEMY_BODY;
    hurt_sweep_mask = PhysicsLayers::PLAYER_HIT_MASK;
    if (_hit_area != nullptr) {
        _hit_area->set_collision_layer(PhysicsLayers::PLAYER_HITS);
        _hit_area->set_collision_mask(PhysicsLayers::PLAYER_HIT_MASK);
    }
    if (_explosion_sprite != nullptr) _explosion_sprite->set_visible(false);
    if (_explosion_player != nullptr) _explosion_player->stop();
    set_process(false);
}

// Skill piercing wins over the rest: it switches off affix piercing and the blast, even when
// `burst` is set. Ricochet is independent of both, with negative counts cut to 0.
void StaffProjectile::configure(bool burst, double scale_mult, bool skill_piercing, const ProjectileAffixMods& mods,
                                double explosion_radius, double explosion_damage_mult) {
    piercing = skill_piercing;
    affix_piercing = !skill_piercing && mods.enemy_piercing;
    ricochet_remaining = std::max<int64_t>(0, mods.has_ricochet ? mods.ricochet_count : 0);
    _explosive = burst && !skill_piercing;
    _burst_visual = _explosive;
    // Infinite or NaN values become 0 and negatives are cut to 0, so the squared radius and the
    // damage scaling get finite numbers.
    _explosion_radius = std::isfinite(explosion_radius) ? std::max(0.0, explosion_radius) : 0.0;
    _explosion_damage_mult = std::isfinite(explosion_damage_mult) ? std::max(0.0, explosion_damage_mult) : 0.0;
    spawn_critical = false;
    _powered = false;
    _visual_scale_mult = burst && std::isfinite(scale_mult) ? scale_mult : 1.0;
    // A piercing bolt is drawn at 1.15 at least: 1.0 becomes 1.15, while a larger scale such as
    // 1.35 stays.
    if (skill_piercing) _visual_scale_mult = std::max(_visual_scale_mult, 1.15);
    // Before the bolt is ready only the fields are set; _ready copies the damage into the hit area
    // later.
    if (is_node_ready()) {
        _apply_visual_scale();
        _apply_color_tint();
        _apply_hit_area_mode();
    }
}

// Changes the look only. _explosive is untouched, so a bolt can look like a burst without
// blasting.
void StaffProjectile::set_burst_visual(bool burst, double scale_mult) {
    _burst_visual = burst;
    set_powered_visual(burst, scale_mult);
}

void StaffProjectile::_apply_color_tint() {
    // The order decides when several apply: a burst bolt with ricochets left shows the ricochet
    // tint, though it still explodes.
    Color tint = TINT_NORMAL;
    if (piercing || affix_piercing)
        tint = TINT_PIERCING;
    else if (ricochet_remaining > 0)
        tint = TINT_RICOCHET;
    else if (_burst_visual)
        tint = TINT_BURST;
    if (_sprite != nullptr) _sprite->set_modulate(tint);
    if (_light != nullptr) _light->set_color(tint);
}

void StaffProjectile::_apply_hit_area_mode() {
    if (_hit_area == nullptr) return;
    // The hit area holds its own copy, so a later change to `damage` needs this call again.
    _hit_area->set_damage(damage);
    if (ricochet_remaining > 0) _hit_area->set_ricochet_segment_dedupe_enabled(true);
}

void StaffProjectile::_ready() {
    GunProjectile::_ready();
    _apply_hit_area_mode();
    // Covers a bolt put into raid mode before it was ready: the raid masks go on again after the
    // base's _ready.
    if (_raid_defender_mode) _apply_raid_defender_hit_area();
}

// ------------------------------------------------------------------------------------------ split bookkeeping

bool StaffProjectile::consume_staff_split_trigger() {
    // Suppressed bolts never split. A skill bolt may split on each call and leaves the flag alone;
    // other bolts get one split, then false until they are reset.
    if (_suppress_staff_exclusive_affixes) return false;
    if (is_skill_piercing_shot()) return true;
    if (_staff_split_triggered) return false;
    _staff_split_triggered = true;
    return true;
}

// Id 0 stands for no exclusion, which is also what a null enemy gives.
void StaffProjectile::set_split_exclude_enemy(Node* enemy) {
    _split_exclude_enemy_id = enemy != nullptr ? enemy->get_instance_id().value : 0;
}

bool StaffProjectile::is_split_excluded_enemy(uint64_t enemy_id) const {
    return _split_exclude_enemy_id != 0 && enemy_id == _split_exclude_enemy_id;
}

// A contact may report a node below the enemy, so the parents are searched too.
bool StaffProjectile::is_split_excluded_node(Node* target) const {
    return _split_exclude_enemy_id != 0 && is_within(target, ObjectID(_split_exclude_enemy_id), ANCESTORS);
}

// ------------------------------------------------------------------------------------------ raid defender

void StaffProjectile::setup_for_raid_defender(Node* clone) {
    // The clone is kept by id because it can be gone before its bolt lands.
    _raid_defender_source = clone != nullptr ? clone->get_instance_id() : ObjectID();
    _raid_defender_mode = true;
    spawn_critical = false;
    // The player's hurt area is taken out of the contact ray since the hurt sweeps look for it;
    // the ray is left with the other layers.
    contact_mask = RAID_CONTACT_MASK & ~PhysicsLayers::PLAYER_HURT;
    hurt_sweep_mask = PhysicsLayers::PLAYER_HURT;
    _apply_raid_defender_hit_area();
}

void StaffProjectile::_apply_raid_defender_hit_area() {
    if (_hit_area == nullptr) return;
    _hit_area->set_collision_layer(RAID_HIT_LAYER);
    _hit_area->set_collision_mask(RAID_HIT_MASK);
    // Raid hits must not be credited to a player.
    _hit_area->set_attacking_player(nullptr);
    // The tag lets the hit be traced back to the clone. It is written only while the clone is
    // alive.
    if (live<Node>(_raid_defender_source) != nullptr)
        _hit_area->set_meta(HitArea2D::RAID_DEFENDER_SOURCE_META, Variant(_raid_defender_source));
    _apply_hit_area_mode();
}

// ------------------------------------------------------------------------------------------ flight

void StaffProjectile::advance(double delta) {
    // A bolt that has blasted stays where it is while the clip plays.
    if (_explosion_vfx_playing || _exploded) return;
    if (!_explosive && !_raid_defender_mode) {
        GunProjectile::advance(delta);
        return;
    }
    _ricochet_handled_this_frame = false;
    const Vector2 motion = direction * float(speed * delta);
    // The id is taken before the sweeps because a hit can free the bolt; after them it must be
    // checked before any member is read.
    const ObjectID self = get_instance_id();
    if (_explosive) {
        // The blast has already placed the bolt, so no further move may follow.
        if (_sweep_for_trigger(motion)) return;
    } else {
        _raid_sweep(motion);
    }
    if (!ObjectDB::is_valid(self) || _finished || _exploded) return;
    const Vector2 from = get_global_position();
    // The ray spans this step's whole path, so a fast bolt does not skip a thin body. A false
    // answer from _on_body_contact means the contact has ended the step.
    const PhysicsRayResult hit = _cast_contact(from, from + motion, false);
    if (hit.hit && hit.collider != nullptr && !_on_body_contact(hit.collider, hit)) return;
    // Checked again because a contact can finish the bolt or bounce it even when it answers true;
    // the plain move would then overwrite that result.
    if (_finished || _exploded || _ricochet_handled_this_frame) return;
    _previous_global_position = from;
    _has_previous_position = true;
    set_global_position(from + motion);
}

// Steps the hit shape along the motion and blasts at the first valid hurt area; true means the
// bolt has exploded. Without a shape or a physics world it finds nothing and the bolt flies on.
bool StaffProjectile::_sweep_for_trigger(Vector2 motion) {
    HitArea2D* hit = _hit_area;
    auto* shape = hit != nullptr ? dynamic_cast<CollisionShape2D*>(hit->get_collision_shape()) : nullptr;
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(this);
    if (shape == nullptr || !shape->get_shape() || world == nullptr) return false;
    _trigger_query.shape = shape->get_shape();
    _trigger_query.collision_mask = _raid_defender_mode ? PhysicsLayers::PLAYER_HURT : PhysicsLayers::ENEMY_HURT;
    _trigger_query.collide_with_areas = true;
    _trigger_query.collide_with_bodies = false;
    _trigger_query.exclude.clear();
    // Leaves the bolt's own hit area out of the results.
    _trigger_query.exclude.push_back(hit->get_instance_id());
    const Transform2D start = shape->get_global_transform();
    // At least one step, so a zero motion does not divide by zero. Both ends are tested: with 3
    // steps the shape is tried at 0, 1/3, 2/3 and the full motion.
    const int steps = std::max(1, int(std::ceil(motion.length() / HIT_SWEEP_STEP_PX)));
    for (int i = 0; i <= steps; ++i) {
        Transform2D at = start;
        at.origin = start.get_origin() + motion * (float(i) / float(steps));
        _trigger_query.transform = at;
        world->intersect_shape_into(_trigger_query, _trigger_results, SWEEP_MAX_RESULTS);
        for (const PhysicsShapeResult& r : _trigger_results) {
            auto* hurt = dynamic_cast<HurtArea2D*>(ObjectDB::get_instance(r.collider_id));
            if (hurt == nullptr) continue;
            if (_raid_defender_mode) {
                // A raid bolt ignores hurt areas that belong to its own clone or to no player.
                if (is_within(hurt, _raid_defender_source, 14) || player_of(hurt->get_parent()) == nullptr) continue;
            } else {
                Node* enemy = living_enemy_of_hurt_area(hurt);
                if (enemy == nullptr) continue;
                // Remembered so that the split after the blast can treat the enemy that set it off
                // apart from the others.
                _explosion_split_exclude_enemy_id = enemy->get_instance_id().value;
            }
            // Measured from the bolt's origin, not the shape's, so a shape set off from the centre
            // does not shift the blast.
            const Vector2 centre = get_global_position() + motion * (float(i) / float(steps));
            set_global_position(centre);
            _explode_at(centre);
            return true;
        }
    }
    return false;
}

void StaffProjectile::_raid_sweep(Vector2 motion) {
    // A raid bolt applies its hit to the player's hurt area; the hurt area runs the clone's procs.
    const int landed = sweep_hits(motion, PhysicsLayers::PLAYER_HURT);
    if (landed > 0 && !_finished) dispose();
}

// True lets the bolt fly on, false ends the step. What is neither passed through nor exploded on
// is left to the gun's rules.
bool StaffProjectile::_on_body_contact(Node* body, const PhysicsRayResult& hit) {
    if (_raid_defender_mode) {
        // The clone's own body and the player's body do not stop a raid bolt; the player is hit
        // through the hurt area instead.
        if (is_within(body, _raid_defender_source, 14)) return true;
        if (body->is_in_group(GameGroups::PLAYER)) return true;
        if (_explosive) {
            _explode_at(get_global_position());
            return false;
        }
        return GunProjectile::_on_body_contact(body, hit);
    }
    if (_ricochet_handled_this_frame) return true;
    // A split bolt passes through the enemy it is told to exclude, which it may start inside.
    if (is_split_excluded_node(body)) return true;
    if (_explosive) {
        if (body->is_in_group(GameGroups::PLAYER)) return true;
        // A wall gives no enemy and leaves the stored id as it was.
        if (Node* enemy = enemy_of(body)) _explosion_split_exclude_enemy_id = enemy->get_instance_id().value;
        _explode_at(get_global_position());
        return false;
    }
    return GunProjectile::_on_body_contact(body, hit);
}

// ------------------------------------------------------------------------------------------ the blast

void StaffProjectile::_explode_at(Vector2 centre) {
    // The flag is set before any damage is dealt, so a contact arriving during the blast cannot
    // start a second one.
    if (_exploded) return;
    _exploded = true;
    set_physics_process(false);
    // With the hit area switched off, the exploding bolt adds no direct hit to its blast.
    if (_hit_area != nullptr) {
        _hit_area->set_monitoring(false);
        _hit_area->set_monitorable(false);
    }
    // The damage step can free the bolt, so the shake, the hook and the clip run only if it still
    // exists. The clip comes last because it may dispose of the bolt at once.
    const ObjectID self = get_instance_id();
    _explosion_damage(centre);
    if (!ObjectDB::is_valid(self)) return;
    GameCamera::shake(1.0f);
    on_exploded(centre);
    _play_explosion_vfx();
}

// Raid mode is tested first because raid bolts carry the same source tag as the one read below for
// ally summons.
void StaffProjectile::_explosion_damage(Vector2 centre) {
    if (_raid_defender_mode) {
        _raid_defender_explosion(centre);
        return;
    }
    if (_hit_area != nullptr) {
        Node* source = combat_meta_node(_hit_area, HitArea2D::RAID_DEFENDER_SOURCE_META);
        if (source != nullptr && WeaponAiWielderUtil::is_justice_summon(source)) {
            _ally_summon_explosion(source, centre);
            return;
        }
    }
    _player_explosion(centre);
}

// The credit comes from the hit area, where fire_volley put the player. Without a living player
// there is neither damage nor a split.
void StaffProjectile::_player_explosion(Vector2 centre) {
    Node* player_node = _hit_area != nullptr ? _hit_area->get_attacking_player_field() : nullptr;
    auto* player = dynamic_cast<PlayerBody*>(player_node);
    if (player == nullptr || !ObjectDB::is_valid(player->get_instance_id())) return;
    const ObjectID player_id = player->get_instance_id();
    const int64_t raw = RangedShotMath::scaled_damage(damage, _explosion_damage_mult);
    // Squares are compared, which saves a root, and the edge counts as inside: at radius 80 an
    // enemy 48 px right and 64 px down gives 2304 + 4096 = 6400, which is not above 6400, so it is
    // hit. The distance runs to the enemy's origin.
    const float r2 = float(_explosion_radius * _explosion_radius);
    // Targets are gathered as ids first, since dealing damage can free enemies or change the group
    // while it is being walked.
    _blast_targets.clear();
    for (Node* n : get_tree()->get_group_members(GameGroups::ENEMY)) {
        auto* enemy = dynamic_cast<Enemy*>(n);
        if (enemy == nullptr || enemy->active_state == Enemy::State::DEAD) continue;
        if ((enemy->get_global_position() - centre).length_squared() > r2) continue;
        _blast_targets.push_back(enemy->get_instance_id());
    }
    const bool staff_exclusive = !_suppress_staff_exclusive_affixes;
    for (ObjectID id : _blast_targets) {
        // Both are looked up anew for each target, as an earlier hit may have removed them. A
        // missing enemy is skipped; a missing player ends the whole blast, split included.
        auto* enemy = live<Enemy>(id);
        auto* roller = live<PlayerBody>(player_id);
        if (enemy == nullptr) continue;
        if (roller == nullptr) return;
        const int64_t before = health_of(enemy);
        // Rolled per enemy, so one blast can be critical on some and not on others.
        const DamageHitResult hit = roller->compute_outgoing_damage_detailed(raw);
        // Marked before the damage, so the mark is already there if this hit kills.
        if (hit.damage > 0) enemy->mark_damaged_by_player();
        enemy->take_damage(hit.damage, hit.is_critical);
        if (live<Enemy>(id) == nullptr) continue;
        // Effects work from the health really lost: an enemy that goes from 50 to 0 under a hit of
        // 80 counts as 50. A hit that takes nothing triggers no effects.
        const int64_t dealt = before < 0 ? hit.damage : std::max<int64_t>(0, before - health_of(enemy));
        if (dealt <= 0) continue;
        if (auto* fx = autoload<WeaponAffixEffects>())
            fx->apply_player_weapon_hit_effects(roller, enemy, dealt, staff_exclusive);
    }
    // Tried once per blast, after all targets, and also when nobody was in range.
    if (auto* fx = autoload<WeaponAffixEffects>(); fx != nullptr && live<PlayerBody>(player_id) != nullptr)
        fx->try_staff_split_from_explosion(this, live<PlayerBody>(player_id), centre,
                                           _explosion_split_exclude_enemy_id);
}

// Works like the player's blast, but the summon makes the rolls and gets the lifesteal, and
// enemies are not marked as damaged by the player.
void StaffProjectile::_ally_summon_explosion(Node* summon, Vector2 centre) {
    const ObjectID summon_id = summon->get_instance_id();
    const int64_t raw = RangedShotMath::scaled_damage(damage, _explosion_damage_mult);
    const float r2 = float(_explosion_radius * _explosion_radius);
    _blast_targets.clear();
    for (Node* n : get_tree()->get_group_members(GameGroups::ENEMY)) {
        auto* enemy = dynamic_cast<Enemy*>(n);
        // The summon is an Enemy itself and must be kept out of its own blast.
        if (enemy == nullptr || enemy == summon || enemy->active_state == Enemy::State::DEAD) continue;
        if ((enemy->get_global_position() - centre).length_squared() > r2) continue;
        _blast_targets.push_back(enemy->get_instance_id());
    }
    const bool staff_exclusive = !_suppress_staff_exclusive_affixes;
    for (ObjectID id : _blast_targets) {
        auto* enemy = live<Enemy>(id);
        auto* roller = live<OutgoingDamageSource>(summon_id);
        if (enemy == nullptr) continue;
        if (roller == nullptr) return;
        const int64_t before = health_of(enemy);
        const DamageHitResult hit = roller->compute_outgoing_damage_detailed(raw);
        enemy->take_damage(hit.damage, hit.is_critical);
        if (live<Enemy>(id) == nullptr) continue;
        const int64_t dealt = before < 0 ? hit.damage : std::max<int64_t>(0, before - health_of(enemy));
        if (dealt <= 0) continue;
        // The summon is looked up before each use because the calls in between may remove it.
        if (auto* thief = live<Enemy>(summon_id)) thief->apply_attack_lifesteal_from_player_hit(dealt);
        if (auto* fx = autoload<WeaponAffixEffects>(); fx != nullptr && live<Node>(summon_id) != nullptr)
            fx->apply_ally_summon_weapon_hit_effects(live<Node>(summon_id), enemy, dealt, centre, this,
                                                     staff_exclusive);
    }
    // The trigger is null when no enemy was stored or when the blast has freed it.
    Node* trigger =
        _explosion_split_exclude_enemy_id != 0 ? live<Node>(ObjectID(_explosion_split_exclude_enemy_id)) : nullptr;
    if (auto* fx = autoload<WeaponAffixEffects>(); fx != nullptr && live<Node>(summon_id) != nullptr)
        fx->try_ally_summon_staff_split_from_explosion(live<Node>(summon_id), trigger, this, centre);
}

// Has a single target, the player the clone is fighting, and needs the clone alive both to find
// that player and to roll the damage.
void StaffProjectile::_raid_defender_explosion(Vector2 centre) {
    auto* clone = live<Enemy>(_raid_defender_source);
    auto* roller = live<OutgoingDamageSource>(_raid_defender_source);
    auto* player = clone != nullptr ? dynamic_cast<PlayerBody*>(clone->get_player()) : nullptr;
    if (clone == nullptr || roller == nullptr || player == nullptr) return;
    if ((player->get_global_position() - centre).length_squared() > float(_explosion_radius * _explosion_radius))
        return;
    const ObjectID player_id = player->get_instance_id();
    const ObjectID clone_id = clone->get_instance_id();
    const int64_t raw = RangedShotMath::scaled_damage(damage, _explosion_damage_mult);
    const int64_t before = player->get_current_health();
    const DamageHitResult hit = roller->compute_outgoing_damage_detailed(raw);
    player->take_damage(hit.damage, RAID_PLAYER_INVINCIBLE_SEC, false, clone);
    auto* still = live<PlayerBody>(player_id);
    // If either side is gone after the hit, lifesteal, affixes and the split are all skipped.
    if (still == nullptr || live<Enemy>(clone_id) == nullptr) return;
    // Never negative, even if the player ends up with more health than before. At 0 the affixes
    // and lifesteal are skipped, but the split below is still tried.
    const int64_t dealt = std::max<int64_t>(0, before - still->get_current_health());
    if (dealt > 0) {
        live<Enemy>(clone_id)->apply_weapon_hit_affixes_on_player(dealt, centre, this);
        // Looked up again because the affix call just above may have removed the clone.
        if (auto* thief = live<Enemy>(clone_id)) thief->apply_attack_lifesteal_from_player_hit(dealt);
    }
    if (auto* fx = autoload<WeaponAffixEffects>();
        fx != nullptr && live<Node>(clone_id) != nullptr && live<PlayerBody>(player_id) != nullptr)
        fx->try_defender_staff_split_from_explosion(live<Node>(clone_id), live<PlayerBody>(player_id), this, centre);
}

// Swaps the flying look for the explosion and starts the timer in _process. The flag goes up
// first, since the end-of-clip handler ignores the signal without it.
void StaffProjectile::_play_explosion_vfx() {
    _explosion_vfx_playing = true;
    _explosion_time = 0.0;
    set_physics_process(false);
    set_process(true);
    if (_light != nullptr) _light->set_visible(false);
    if (Node* shadow = find_child("Shadow", false)) {
        if (auto* s = dynamic_cast<Node2D*>(shadow)) s->set_visible(false);
    }
    if (_sprite != nullptr) _sprite->set_visible(false);
    // With nothing to play no end signal would come, so the bolt is disposed of here.
    if (_explosion_sprite == nullptr || _explosion_player == nullptr ||
        !_explosion_player->has_animation(ANIM_EXPLOSION)) {
        _explosion_vfx_playing = false;
        dispose();
        return;
    }
    // The frame covers the damage circle.
    float frame = EXPLOSION_FRAME_SIZE;
    // Takes the longer side of one frame, at least 1 px, so the division below is sound; the
    // constant serves when there is no texture.
    if (Ref<Texture2D> tex = _explosion_sprite->get_texture())
        frame = std::max(1.0f, float(std::max(tex->get_width() / EXPLOSION_FRAMES, tex->get_height())));
    // The scale is the blast's diameter over the frame size: radius 80 with a 64 px frame gives
    // 160 / 64 = 2.5. The lower bound keeps a zero radius from giving a zero scale.
    const float s = std::max(0.05f, float(2.0 * _explosion_radius) / frame);
    _explosion_sprite->set_scale(Vector2(s, s));
    // Cancels the bolt's flight rotation, so the explosion is drawn upright.
    _explosion_sprite->set_rotation(-get_global_rotation());
    _explosion_sprite->set_frame(0);
    _explosion_sprite->set_visible(true);
    // Stopped first so that the clip starts from its beginning.
    _explosion_player->stop();
    _explosion_player->play(ANIM_EXPLOSION);
}

void StaffProjectile::_process(double delta) {
    if (!_explosion_vfx_playing) return;
    _explosion_time += delta;
    // The safety net: the bolt goes when the clip should long have ended.
    if (_explosion_time >= EXPLOSION_LENGTH + EXPLOSION_SAFETY_SEC) {
        // Cleared before disposing, so an end signal that still arrives finds nothing to do.
        _explosion_vfx_playing = false;
        dispose();
    }
}
