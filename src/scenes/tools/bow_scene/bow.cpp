/*
 * Fires arrows from a call key inside the attack clip and registers the same class under several
 * scene paths that differ in name, picture or arrow scene. A release passes _can_fire and then a
 * chain of points: the spawn, the base aim point, that point bent past an enemy, and the jitter.
 * shoot_projectile picks a single arrow, a fan or a volley, and all of them end in _spawn_arrow,
 * which builds, aims and parents one arrow. The normal shot count and the random generator carry
 * over from shot to shot, while the two vectors are buffers refilled by later shots.
 */
#include "src/scenes/tools/bow_scene/bow.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/bow_scene/bow_projectile/bow_projectile.hpp"
#include "src/scenes/tools/bow_scene/cloud_pierce_arrow/cloud_pierce_arrow.hpp"
#include "src/scenes/tools/melee_tool_parts.hpp"
#include "src/scenes/tools/ranged_shot_math.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(Bow::SCENE_PATH, Bow)

namespace {

// The crystal knight's bow: the bow with the crystal knight's in-hand sheet.
const bool crystal_knight_bow_registered = [] {
    // The outer lambda runs during static initialisation, and the bool exists only to trigger it.
    // The texture load sits in the inner factory, so it happens when a bow is built.
    SceneRegistry::register_scene(Bow::CRYSTAL_KNIGHT_BOW_SCENE_PATH, [] {
        auto tool = std::make_unique<Bow>();
        tool->set_name("CrystalKnightBow");
        // The constructor has already set the plain sheet. Only the picture changes here, and
        // get_skin_frame_count still answers 9, so this sheet needs the same frame layout.
        if (Sprite2D* sprite = tool->get_sprite())
            sprite->set_texture(TextureLoader::load(Bow::CRYSTAL_KNIGHT_BOW_TEXTURE));
        return std::unique_ptr<Node>(std::move(tool));
    });
    return true;
}();
} // namespace

namespace {

const bool cloud_bow_registered = [] {
    SceneRegistry::register_scene(Bow::CLOUD_BOW_SCENE_PATH, [] {
        auto bow = std::make_unique<Bow>();
        bow->set_name("CloudBow");
        // Has to follow construction, because the constructor sets the ordinary arrow.
        // CloudPierceArrow is not a BowProjectile, so _spawn_arrow gives it a direction but no
        // landing point.
        bow->projectile_scene = CloudPierceArrow::SCENE_PATH;
        return std::unique_ptr<Node>(std::move(bow));
    });
    return true;
}();

const bool piercing_cloud_bow_registered = [] {
    SceneRegistry::register_scene(Bow::PIERCING_CLOUD_BOW_SCENE_PATH, [] {
        auto bow = std::make_unique<Bow>();
        bow->set_name("PiercingCloudBow");
        bow->projectile_scene = CloudPierceArrow::SCENE_PATH;
        if (Sprite2D* sprite = bow->get_sprite())
            sprite->set_texture(TextureLoader::load(Bow::PIERCING_CLOUD_BOW_TEXTURE));
        return std::unique_ptr<Node>(std::move(bow));
    });
    return true;
}();

// Turns an id back into a typed pointer, or null when the object is gone or of another type. A
// callback can therefore keep an id instead of a pointer that might dangle.
template <class T>
T* live(ObjectID id) {
    return dynamic_cast<T*>(ObjectDB::get_instance(id));
}

// Any positioned node passes, and only an Enemy gets the extra life checks. Health of 0 rejects an
// enemy even before its state is DEAD, while one without a health component counts as alive.
bool valid_target(Node* n) {
    auto* n2d = dynamic_cast<Node2D*>(n);
    if (n2d == nullptr || !ObjectDB::is_valid(n->get_instance_id())) return false;
    if (auto* enemy = dynamic_cast<Enemy*>(n)) {
        if (enemy->active_state == Enemy::State::DEAD) return false;
        if (enemy->health_component != nullptr && enemy->health_component->get_current_health() <= 0) return false;
    }
    return true;
}

} // namespace

using namespace MeleeToolParts;

Bow::Bow() {
    set_name("Bow");
    base_cooldown = COOLDOWN_SEC;
    projectile_scene = BowProjectile::SCENE_PATH;
    Sprite2D* sprite = add_sprite(this, TEXTURE, SKIN_FRAME_COUNT, Vector2(2.0f, 9.0f));
    add_spawn_marker(Vector2(6.0f, 0.0f));
    Timer* cooldown = add_timer(this, "CooldownTimer", COOLDOWN_SEC);
    AnimationPlayer* anim = add_animation_player(this);
    adopt_nodes(anim, cooldown, nullptr, sprite, nullptr);
    // Drawn back, released at the key, then settled.
    auto attack = make_clip(ATTACK_LENGTH);
    // The pull back ends on the same constant as the call key below, so the sprite lets go when
    // the arrow appears. RELEASE_KEY_SEC must stay below 0.24 to keep the keys in order.
    add_offset_x_track(*attack, sprite, "Sprite",
                       {{0.0, 0.0f}, {RELEASE_KEY_SEC, -2.0f}, {0.24, 1.0f}, {ATTACK_LENGTH, 0.0f}});
    // The clip's callback holds the id and not `this`, so a key that fires after the bow is gone
    // does nothing.
    const ObjectID self = get_instance_id();
    add_call(*attack, ".", RELEASE_KEY_SEC, [self]() {
        if (auto* bow = live<Bow>(self)) bow->shoot_projectile();
    });
    anim->add_animation(ANIM_ATTACK, attack);
    auto reset = make_clip(0.01);
    add_offset_x_track(*reset, sprite, "Sprite", {{0.0, 0.0f}});
    anim->add_animation(ANIM_RESET, reset);
    connect_animation_finished();
    _rng.randomize();
    _candidates.reserve(64);
    _last_volley.reserve(16);
}

void Bow::set_random_seed(uint64_t seed) { _rng.set_seed(seed); }

void Bow::on_animation_finished(const std::string& animation) {
    if (animation == ANIM_ATTACK) count_burst_shot();
}

// Mirrors the parent choice in _spawn_arrow: a summon needs its own parent, other wielders need a
// current player. The raid defender test must come first, since the last line could let it
// through.
bool Bow::_can_fire() const {
    if (projectile_scene.empty()) return false;
    Node* wielder = get_wielder();
    // A hostile clone's bow fires only the clone's own shots.
    if (WeaponAiWielderUtil::is_raid_defender(wielder)) return false;
    if (WeaponAiWielderUtil::is_justice_summon(wielder)) return wielder->get_parent() != nullptr;
    return WeaponAiWielderUtil::current_player() != nullptr;
}

// ------------------------------------------------------------------------------------------ aim

Vector2 Bow::get_base_aim_point(Vector2 spawn) const {
    Node* wielder = get_wielder();
    // Both outcomes return here, so a summon is never steered by the pointer. The fallback point
    // still gives the arrow a usable direction.
    if (WeaponAiWielderUtil::is_justice_summon(wielder)) {
        auto* enemy = dynamic_cast<Enemy*>(wielder);
        Node2D* target = enemy != nullptr ? enemy->get_player() : nullptr;
        return target != nullptr ? target->get_global_position() : spawn + Vector2(MIN_VOLLEY_REACH, 0.0f);
    }
    if (auto* player = dynamic_cast<Player*>(wielder); player != nullptr && Player::_is_mobile_platform())
        return player->get_mobile_bow_aim_point(spawn, android_shot_distance_min, android_shot_distance_max);
    return Input::get_singleton().get_mouse_world_position();
}

// Picks the smallest angle to the aim line, not the smallest distance; on a tie the first in group
// order stays. Enemies count up to the overshoot beyond the aim point: with the aim 100 px away
// and an overshoot of 16, one at 110 px qualifies and one at 120 px does not. Returns null when
// aim and spawn nearly coincide, as there is no direction to compare.
Node2D* Bow::find_enemy_along_aim(Vector2 spawn, Vector2 aim) const {
    const Vector2 dir = aim - spawn;
    if (dir.length_squared() < DIRECTION_EPS2 || get_tree() == nullptr) return nullptr;
    const float aim_distance = dir.length();
    const float max_angle = float(Math::deg_to_rad(enemy_aim_max_angle_deg));
    Node2D* best = nullptr;
    float best_angle = 0.0f;
    for (Node* n : get_tree()->get_group_members(GameGroups::ENEMY)) {
        if (n == nullptr || !valid_target(n)) continue;
        auto* e = static_cast<Node2D*>(dynamic_cast<Node2D*>(n));
        const Vector2 to = e->get_global_position() - spawn;
        if (to.length_squared() < DIRECTION_EPS2) continue;
        const float angle = std::fabs(dir.angle_to(to));
        if (angle > max_angle) continue;
        if (to.length() > aim_distance + float(enemy_aim_overshoot)) continue;
        if (best == nullptr || angle < best_angle) {
            best = e;
            best_angle = angle;
        }
    }
    return best;
}

Vector2 Bow::_enemy_point(Node2D* enemy) const {
    if (auto* player = dynamic_cast<Player*>(get_wielder())) return player->get_enemy_auto_aim_point(enemy);
    return enemy->get_global_position();
}

// Moves the aim behind the enemy so that an arrow ending on its aim point does not stop in front
// of it. From (0, 0) with the enemy point at (100, 0) and an overshoot of 16, the result is (116,
// 0). An overshoot of 0 or less returns the aim unchanged.
Vector2 Bow::extend_aim_past_enemy(Vector2 spawn, Vector2 aim) const {
    if (enemy_aim_overshoot <= 0.0) return aim;
    Node2D* enemy = find_enemy_along_aim(spawn, aim);
    if (enemy == nullptr) return aim;
    const Vector2 at = _enemy_point(enemy);
    const Vector2 to = at - spawn;
    if (to.length_squared() < DIRECTION_EPS2) return aim;
    return at + to.normalized() * float(enemy_aim_overshoot);
}

Vector2 Bow::jitter(Vector2 aim) const {
    if (aim_spread_radius <= 0.0) return aim;
    const double angle = _rng.randf() * Math::TAU;
    // The square root spreads shots evenly over the disc's area; without it they would crowd the
    // centre. With a radius of 14, a draw of 0.25 gives 7 px.
    const double r = aim_spread_radius * std::sqrt(_rng.randf());
    return aim + Vector2(1.0f, 0.0f).rotated(float(angle)) * float(r);
}

// ------------------------------------------------------------------------------------------ shots

void Bow::shoot_projectile() {
    // Cleared before the check, so a refused release reports no arrows instead of those of the
    // shot before.
    _last_volley.clear();
    if (!_can_fire()) return;
    Node* wielder = get_wielder();
    if (!WeaponAiWielderUtil::is_justice_summon(wielder)) _play_shoot_sfx();
    const Vector2 spawn = _get_spawn_global();
    const Vector2 base = get_base_aim_point(spawn);
    const Vector2 resolved = extend_aim_past_enemy(spawn, base);
    const int64_t multishot = current_tool_data ? current_tool_data->get_legendary_multishot_count() : 0;
    if (is_skill_burst_active()) {
        if (multishot > 0)
            _multishot_volley(spawn, base, resolved, multishot);
        else
            _spawn_arrow(spawn, jitter(resolved));
        return;
    }
    // Counts 0, 1 and 2 fire normally and the shot at 3 becomes the fan. This stands before the
    // multishot choice, so the fan replaces a volley too, and after the burst branch, so burst
    // shots leave the count alone.
    if (_normal_shot_count >= NORMAL_SHOTS_BEFORE_TRIPLE) {
        _triple_volley(spawn, resolved);
        _normal_shot_count = 0;
        return;
    }
    // The volley also gets the unbent point, because it searches for enemies along that line
    // itself. It uses the bent one only when it finds none.
    if (multishot > 0)
        _multishot_volley(spawn, base, resolved, multishot);
    else
        _spawn_arrow(spawn, jitter(resolved));
    ++_normal_shot_count;
}

void Bow::_triple_volley(Vector2 spawn, Vector2 resolved) {
    // One jitter for the whole fan keeps the arrows evenly spaced. With the spawn at (0, 0), a
    // centre of (100, 0) and a spread of 10 degrees, the outer two aim at about (98.5, -17.4) and
    // (98.5, 17.4).
    const Vector2 centre = jitter(resolved);
    Vector2 dir = centre - spawn;
    const float reach = std::max(dir.length(), MIN_VOLLEY_REACH);
    dir = dir.length_squared() < DIRECTION_EPS2 ? Vector2(1.0f, 0.0f) : dir.normalized();
    const float spread = float(Math::deg_to_rad(triple_volley_spread_deg));
    for (float turn : {-spread, 0.0f, spread}) _spawn_arrow(spawn, spawn + dir.rotated(turn) * reach);
}

void Bow::_multishot_volley(Vector2 spawn, Vector2 base_aim, Vector2 resolved, int64_t count) {
    // An aim 150 px away gives max(150, 280) + 16 = 296 px, so a close pointer does not shrink the
    // search.
    const float range = std::max((base_aim - spawn).length(), MULTISHOT_MIN_RANGE) + float(enemy_aim_overshoot);
    // The buffer may still hold raw pointers from an earlier volley, so empty it before use and do
    // not read it between calls.
    _candidates.clear();
    Node2D* first = find_enemy_along_aim(spawn, base_aim);
    if (first != nullptr) _candidates.push_back(first);
    // The nearest others within range, nearest first.
    std::vector<Node2D*>& c = _candidates;
    // Sorting starts after the enemy on the aim line, if there is one, so it keeps the first arrow
    // even when others are nearer.
    const size_t others_from = c.size();
    for (Node* n : get_tree()->get_group_members(GameGroups::ENEMY)) {
        if (n == nullptr || n == first || !valid_target(n)) continue;
        auto* e = dynamic_cast<Node2D*>(n);
        if ((e->get_global_position() - spawn).length() > range) continue;
        c.push_back(e);
    }
    std::sort(c.begin() + long(others_from), c.end(), [spawn](Node2D* a, Node2D* b) {
        return (a->get_global_position() - spawn).length_squared() <
               (b->get_global_position() - spawn).length_squared();
    });
    if (c.empty()) {
        _spawn_arrow(spawn, jitter(resolved));
        return;
    }
    // Each target gets one arrow at most: a count of 5 against 2 enemies fires 2.
    const size_t n = std::min(c.size(), size_t(std::max<int64_t>(1, count)));
    for (size_t i = 0; i < n; ++i) {
        Node2D* target = c[i];
        Vector2 point = target->get_global_position();
        if (dynamic_cast<Player*>(get_wielder()) != nullptr)
            point = _enemy_point(target);
        else if (auto* enemy = dynamic_cast<Enemy*>(target); enemy != nullptr && enemy->get_hurt_area() != nullptr)
            point = enemy->get_hurt_area()->get_global_position();
        _spawn_arrow(spawn, extend_aim_past_enemy(spawn, point));
    }
}

Node* Bow::_spawn_arrow(Vector2 spawn, Vector2 aim) {
    Node* wielder = get_wielder();
    const bool summon = WeaponAiWielderUtil::is_justice_summon(wielder);
    Node* player = summon ? nullptr : WeaponAiWielderUtil::current_player();
    Node* parent = summon ? wielder->get_parent() : (player != nullptr ? player->get_parent() : nullptr);
    if (parent == nullptr) return nullptr;
    // `made` owns the arrow until add_child, so the early return below frees a scene that is not a
    // Projectile.
    std::unique_ptr<Node> made = make_projectile();
    auto* arrow = dynamic_cast<Projectile*>(made.get());
    if (arrow == nullptr) return nullptr;
    const Vector2 d = aim - spawn;
    arrow->direction = d.length_squared() < DIRECTION_EPS2 ? Vector2(1.0f, 0.0f) : d.normalized();
    // Position, direction, target, damage and hit source are set before add_child, because the
    // arrow's _ready works from them once it enters the tree.
    arrow->set_position(RangedShotMath::to_local_of(parent, spawn));
    if (auto* bow_arrow = dynamic_cast<BowProjectile*>(arrow)) bow_arrow->target_global = aim;
    // Damage is at least 1 with tool data; without it the arrow keeps its own default.
    if (current_tool_data) arrow->damage = std::max<int64_t>(1, current_tool_data->get_effective_base_damage());
    if (HitArea2D* hit = arrow->get_hit_area()) {
        if (summon)
            WeaponAiWielderUtil::assign_weapon_hit_source(hit, wielder);
        else
            hit->set_attacking_player(player);
    }
    _last_volley.push_back(arrow->get_instance_id());
    // Ownership moves to the parent here, so the returned pointer is only a view. Keep the id, as
    // _last_volley does, to refer to the arrow later.
    parent->add_child(std::move(made));
    return arrow;
}
