// FishingRod: the two hooking affixes. The soul hook locks the best enemy in front, strikes it once per
// throw, roots it (bosses only while dragged) and drags it in front of the wielder on the reel. The
// grappling hook locks a chest (or takes a dry hook point) and pulls the wielder there on the reel.
#include <algorithm>
#include <cmath>

#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/fishing/fishing_util.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_room_links.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/tools/fishing_rod_scene/fishing_rod.hpp"

namespace {
// A node queued for deletion can still be found by its id until it is freed, so being non-null is
// not enough to count as alive.
bool alive(const Node* n) { return n != nullptr && n->is_inside_tree() && !n->is_queued_for_deletion(); }

// Looks at direct children only and returns the first match. The node must not be null.
template <class T>
T* find_child_of(Node* node) {
    for (Node* child : node->get_children())
        if (auto* t = dynamic_cast<T*>(child)) return t;
    return nullptr;
}

// The first enabled collision shape of a body, with its global transform.
const CollisionShape2D* first_shape(Node* body) {
    // Null is accepted, so callers can pass the result of a failed cast or a missing wielder
    // straight in.
    if (body == nullptr) return nullptr;
    for (Node* child : body->get_children())
        if (auto* shape = dynamic_cast<CollisionShape2D*>(child); shape && !shape->is_disabled() && shape->get_shape())
            return shape;
    return nullptr;
}

// Null and nodes that are not an Enemy count as no boss, so the soul hook treats them like
// ordinary targets.
bool enemy_is_boss(Node* node) {
    const auto* enemy = dynamic_cast<const Enemy*>(node);
    return enemy != nullptr && enemy->is_boss();
}
} // namespace

// ------------------------------------------------------------------------------------------------ soul hook

Node2D* FishingRod::get_soul_hook_lock_target() const {
    // The lock is kept as an id and looked up on each call, so a target that has been freed gives
    // null instead of a dangling pointer.
    auto* node = dynamic_cast<Node2D*>(ObjectDB::get_instance(_soul_hook_lock_target));
    return alive(node) ? node : nullptr;
}

// Stricter than the lookup above: an enemy may stay in the tree after it dies, so its state and
// health are checked too. A target without a HealthComponent child is judged by the other tests
// alone.
bool FishingRod::_soul_lock_alive() const {
    if (!has_soul_hook_affix()) return false;
    Node2D* target = get_soul_hook_lock_target();
    if (target == nullptr) return false;
    if (const auto* enemy = dynamic_cast<const Enemy*>(target); enemy && enemy->active_state == Enemy::State::DEAD)
        return false;
    if (auto* health = dynamic_cast<HealthComponent*>(target->find_child("HealthComponent", false)))
        if (health->get_current_health() <= 0) return false;
    return true;
}

// Finds the point the line should attach to: the player's auto-aim point, then the hurt area's
// position, then the enemy's origin.
Vector2 FishingRod::_get_soul_hook_lock_point(Node2D* enemy) const {
    if (enemy == nullptr) return {};
    if (Player* player = player_wielder()) {
        const Vector2 p = player->get_enemy_auto_aim_point(enemy);
        // The zero vector is taken as no answer, so it falls through to the hurt area.
        if (p != Vector2()) return p;
    }
    if (auto* hurt = find_child_of<HurtArea2D>(enemy)) return hurt->get_global_position();
    return enemy->get_global_position();
}

// Creates the strike area on first use and finds it again by id afterwards, refreshing the stored
// pointer before anything uses it. Other methods rely on this call having run before they touch
// _soul_hook_hit.
void FishingRod::_ensure_soul_hook_hit_area() {
    _soul_hook_hit = dynamic_cast<HitArea2D*>(ObjectDB::get_instance(_soul_hit_id));
    if (_soul_hook_hit == nullptr) {
        auto made = std::make_unique<HitArea2D>();
        _soul_hook_hit = made.get();
        _soul_hook_hit->set_name("SoulHookHitArea2D");
        // The player's hit layer, watching the monsters' hurt areas.
        _soul_hook_hit->set_collision_layer(PhysicsLayers::PLAYER_HITS);
        _soul_hook_hit->set_collision_mask(PhysicsLayers::ENEMY_HURT);
        // Starts switched off; _sync_soul_hook_combat turns monitoring on only while the hook may
        // strike.
        _soul_hook_hit->set_monitoring(false);
        _soul_hook_hit->set_monitorable(false);
        _soul_hook_hit->make_child<CollisionShape2D>()->set_shape(
            std::make_shared<CircleShape2D>(float(SOUL_HOOK_STRIKE_RADIUS)));
        _soul_hit_id = _soul_hook_hit->get_instance_id();
        add_child(std::move(made));
    }
    // Set again on each call, not just at creation, because the tool data and the wielder can
    // change while the area lives on.
    _soul_hook_hit->set_damage(current_tool_data ? current_tool_data->get_legendary_soul_hook_damage() : 0);
    _soul_hook_hit->set_attacking_player(player_wielder());
}

// Keeps the cast target, and the anchor once the line is anchored, on a moving enemy. When the
// lock is lost it forgets the target and ends the drag; ordinary enemies already rooted stay in
// the map until _release_all_soul_hooks.
void FishingRod::_refresh_soul_hook_lock_anchor() {
    if (!_soul_lock_alive()) {
        _soul_hook_lock_target = ObjectID();
        _end_soul_hook_pull();
        return;
    }
    Node2D* target = get_soul_hook_lock_target();
    const Vector2 point = _get_soul_hook_lock_point(target);
    _cast_target_global = point;
    if (_line_state == LineState::ANCHORED) _line_anchor_global = point;
    // Goes through the variant that skips bosses, so mere contact does not root one; the drag
    // applies its own lock.
    if (_is_soul_hook_in_contact() || _soul_hook_pull_active) _apply_soul_hook_lock(target);
}

// An anchored line always touches its living target. A flying hook must be both late enough in the
// cast and close enough to the lock point, so an enemy standing beside the rod is not caught as
// the throw begins. Other line states never count as contact.
bool FishingRod::_is_soul_hook_in_contact() const {
    if (!_soul_lock_alive()) return false;
    if (_line_state == LineState::ANCHORED) return true;
    if (_line_state != LineState::CASTING || _cast_ratio() < SOUL_HOOK_CONTACT_CAST_RATIO || _hook_area == nullptr)
        return false;
    return _hook_area->get_global_position().distance_to(_get_soul_hook_lock_point(get_soul_hook_lock_target())) <=
           SOUL_HOOK_CONTACT_DISTANCE;
}

void FishingRod::_sync_soul_hook_combat() {
    // Losing the affix must also free the enemies it rooted, otherwise they would keep their
    // movement lock.
    if (!has_soul_hook_affix()) {
        if (_soul_hook_hit != nullptr) _soul_hook_hit->set_monitoring(false);
        _release_all_soul_hooks();
        _soul_hook_lock_target = ObjectID();
        return;
    }
    _ensure_soul_hook_hit_area();
    // Runs before the contact test, which then works with a dead target already dropped and the
    // anchor moved to where the enemy is now.
    _refresh_soul_hook_lock_anchor();
    const bool contact = _is_soul_hook_in_contact();
    // While a living target is locked but not yet reached, the area stays off, so the hook passes
    // other enemies without striking them. With no lock, an active hook hits whatever it overlaps.
    const bool active = contact || (_hook_area_active && !_soul_lock_alive());
    _soul_hook_hit->set_monitoring(active);
    if (!active) return;
    if (_hook_area != nullptr) _soul_hook_hit->set_global_position(_hook_area->get_global_position());
    if (contact)
        _apply_soul_hook_hit_to(get_soul_hook_lock_target());
    else if (_hook_area_active)
        _scan_soul_hook_hits();
}

// Gives each strike a new swing number, kept as metadata on the area. A missing value counts as 0,
// so the first strike carries 1; a number stored as a double is converted before the increment.
void FishingRod::_raise_soul_swing_id() {
    const Variant v = _soul_hook_hit->get_meta(HurtArea2D::MELEE_SWING_META);
    const int64_t id = v.is<int64_t>() ? v.get<int64_t>() : (v.is<double>() ? int64_t(v.get<double>()) : 0);
    _soul_hook_hit->set_meta(HurtArea2D::MELEE_SWING_META, Variant(id + 1));
}

void FishingRod::_apply_soul_hook_hit_to(Node2D* target) {
    if (target == nullptr) return;
    // Comes before the damage check, so a target that was already struck is still kept rooted on
    // later calls.
    _apply_soul_hook_lock(target);
    const uint64_t key = target->get_instance_id().value;
    // The set is shared with _scan_soul_hook_hits, so a target struck through one path is not
    // struck again through the other while its id is in there.
    if (_soul_hook_damaged_ids.count(key) != 0) return;
    auto* hurt = find_child_of<HurtArea2D>(target);
    if (hurt == nullptr) return;
    // Recorded only once a hurt area is found; a target without one does not use up its strike.
    _soul_hook_damaged_ids.insert(key);
    // Brings damage and attacker up to date before the hit reads them.
    _ensure_soul_hook_hit_area();
    _raise_soul_swing_id();
    hurt->apply_hit_from(_soul_hook_hit);
}

// The lock for contact and strikes. Bosses are left free here, and only the drag, which calls
// _apply_soul_hook_pull_lock directly, can hold them.
void FishingRod::_apply_soul_hook_lock(Node2D* target) {
    if (target == nullptr || enemy_is_boss(target)) return;
    _apply_soul_hook_pull_lock(target);
}

void FishingRod::_apply_soul_hook_pull_lock(Node2D* target) {
    if (target == nullptr) return;
    // Keyed by instance id, so repeated calls for the same target keep a single entry. The rod
    // passes itself as the holder of the lock and must pass itself again on release.
    _soul_hooked_enemies[target->get_instance_id().value] = target->get_instance_id();
    if (auto* enemy = dynamic_cast<Enemy*>(target)) enemy->apply_movement_lock(this);
}

void FishingRod::_scan_soul_hook_hits() {
    if (_soul_hook_hit == nullptr || !_soul_hook_hit->is_monitoring()) return;
    Node* wielder = get_wielder();
    for (Area2D* area : _soul_hook_hit->get_overlapping_areas()) {
        auto* hurt = dynamic_cast<HurtArea2D*>(area);
        if (hurt == nullptr) continue;
        // Falls back to the area's parent when no owner is set, so a hurt area placed directly
        // under its enemy still works.
        Node* owner = hurt->get_hurt_owner();
        if (owner == nullptr) owner = hurt->get_parent();
        auto* target = dynamic_cast<Node2D*>(owner);
        // The wielder is skipped so that the hook cannot strike or root the one throwing it.
        if (target == nullptr || target == wielder || target->is_queued_for_deletion()) continue;
        const uint64_t key = target->get_instance_id().value;
        // The insert reports whether the id is new, which makes the test and the record one step.
        // The lock below is applied either way.
        if (_soul_hook_damaged_ids.insert(key).second) {
            _raise_soul_swing_id();
            hurt->apply_hit_from(_soul_hook_hit);
        }
        _apply_soul_hook_lock(target);
    }
}

void FishingRod::_release_all_soul_hooks() {
    for (const auto& [key, id] : _soul_hooked_enemies) {
        (void)key;
        // Enemies freed in the meantime no longer resolve to an Enemy and are skipped; their
        // entries go with the clear.
        if (auto* enemy = dynamic_cast<Enemy*>(ObjectDB::get_instance(id))) enemy->release_movement_lock(this);
    }
    _soul_hooked_enemies.clear();
}

void FishingRod::_end_soul_hook_pull() {
    // Makes repeated calls harmless, as the anchor refresh calls this whenever there is no living
    // lock.
    if (!_soul_hook_pull_active) return;
    _soul_hook_pull_active = false;
    // A boss is held only while it is dragged.
    for (auto it = _soul_hooked_enemies.begin(); it != _soul_hooked_enemies.end();) {
        auto* enemy = dynamic_cast<Enemy*>(ObjectDB::get_instance(it->second));
        if (enemy != nullptr && enemy->is_boss()) {
            enemy->release_movement_lock(this);
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
            // Ordinary enemies keep their entry and stay rooted after the drag.
            it = _soul_hooked_enemies.erase(it);
        } else {
            ++it;
        }
    }
}

// Fixes both ends of the drag once, when the reel starts; later steps only interpolate between
// them, so the end point does not follow a wielder who walks away.
void FishingRod::_begin_soul_hook_retract_pull() {
    _soul_hook_pull_active = false;
    if (!_soul_lock_alive()) return;
    Node2D* target = get_soul_hook_lock_target();
    _soul_hook_pull_active = true;
    _soul_hook_pull_start_global = target->get_global_position();
    Node2D* w = wielder_node();
    if (w == nullptr) {
        _soul_hook_pull_dest_global = get_rod_tip_global();
    } else {
        Vector2 dir = _cast_direction;
        const Vector2 to = target->get_global_position() - w->get_global_position();
        // Points from the wielder to the enemy, so it ends up in front on the side it came from:
        // wielder at (0, 0) and enemy at (100, 0) give (1, 0). Within 1 unit that direction means
        // little, so the cast direction is kept, then a newly resolved one, then plain right.
        if (to.length() > 1.0f) dir = to.normalized();
        if (dir.length_squared() <= 0.0001f) dir = _resolve_cast_direction();
        if (dir.length_squared() <= 0.0001f) dir = {1.0f, 0.0f};
        _soul_hook_pull_dest_global = w->get_global_position() + dir * float(SOUL_HOOK_PULL_FRONT_OFFSET);
    }
    // Called directly rather than through _apply_soul_hook_lock, so that a boss is held as well
    // while it is dragged.
    _apply_soul_hook_pull_lock(target);
}

// Moves the enemy to the share r of the drag, where 0 is the start and 1 the end. From (100, 0) to
// (20, 0), r = 0.25 aims at (80, 0). The target may die on the way, so the lock is checked at each
// step.
void FishingRod::_apply_soul_hook_retract_pull(double r) {
    if (!_soul_lock_alive()) {
        _end_soul_hook_pull();
        return;
    }
    Node2D* target = get_soul_hook_lock_target();
    _apply_soul_hook_pull_lock(target);
    const double t = std::clamp(r, 0.0, 1.0);
    _move_soul_hooked_enemy_to(target, _soul_hook_pull_start_global +
                                           (_soul_hook_pull_dest_global - _soul_hook_pull_start_global) * float(t));
    // Read back after the move, because a wall may have stopped the enemy short of the wanted
    // point and the line must end where it really is.
    _line_anchor_global = _get_soul_hook_lock_point(target);
}

// Sweeps the enemy's own shape towards the wanted point and stops at the first obstacle, without
// sliding along it. Each call starts from the current position, so a blocked enemy tries again on
// the next step.
void FishingRod::_move_soul_hooked_enemy_to(Node2D* target, Vector2 desired) {
    const Vector2 motion = desired - target->get_global_position();
    if (motion.length_squared() < 1e-8f) return;
    auto* body = dynamic_cast<CharacterBody2D*>(target);
    const CollisionShape2D* shape = first_shape(body);
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(target);
    // With nothing to sweep or no world to sweep in, the target is simply placed at the wanted
    // point.
    if (body == nullptr || shape == nullptr || world == nullptr) {
        target->set_global_position(desired);
        return;
    }
    PhysicsShapeQueryParameters2D q;
    q.shape = shape->get_shape();
    q.transform = shape->get_global_transform();
    q.motion = motion;
    q.collision_mask = SOUL_HOOK_ENVIRONMENT_COLLISION_MASK;
    // The sweep starts inside the enemy's own body, which would otherwise be able to block it.
    q.exclude.push_back(body->get_instance_id());
    const PhysicsCastResult hit = world->cast_motion(q);
    Vector2 safe = motion;
    if (hit.hit) {
        // A fraction of 0 means the way is blocked at once and the enemy stays put. A motion of
        // (10, 0) with a fraction of 0.4 moves it by 4.
        if (hit.safe_fraction <= 0.0f)
            safe = Vector2();
        else if (hit.safe_fraction < 1.0f)
            safe = motion * hit.safe_fraction;
    }
    if (safe.length_squared() < 1e-12f) return;
    target->set_global_position(target->get_global_position() + safe);
}

// ------------------------------------------------------------------------------------------------ grappling hook

Node2D* FishingRod::get_grapple_lock_target() const {
    auto* node = dynamic_cast<Node2D*>(ObjectDB::get_instance(_grapple_lock_target));
    return alive(node) ? node : nullptr;
}

bool FishingRod::_grapple_lock_alive() const {
    return has_grappling_hook_affix() && get_grapple_lock_target() != nullptr;
}

// Keeps the cast target and an anchored line on the locked chest, and forgets a lock that no
// longer holds.
void FishingRod::_refresh_grapple_lock_anchor() {
    if (!_grapple_lock_alive()) {
        _grapple_lock_target = ObjectID();
        // The wielder may be halfway along, perhaps inside an obstacle, so the pull is ended as
        // one cut short.
        if (_grapple_pull_active) _end_grapple_pull(true);
        return;
    }
    const Vector2 p = get_grapple_lock_target()->get_global_position();
    _cast_target_global = p;
    if (_line_state == LineState::ANCHORED) _line_anchor_global = p;
}

// Takes the first live room in the group and, if asked, copies out its rectangle. When the result
// is false the rectangle is left untouched, so callers pass in an empty one.
bool FishingRod::_is_dungeon_level(Rect2* room) const {
    if (wielder_node() == nullptr || !is_inside_tree()) return false;
    for (Node* member : get_tree()->get_group_members(BaseRoom::GROUP)) {
        auto* base = dynamic_cast<RoomWorldRectSource*>(member);
        if (base == nullptr || !alive(member)) continue;
        if (room != nullptr) *room = base->get_room_world_rect();
        return true;
    }
    return false;
}

bool FishingRod::_is_jungle_level() const {
    if (!is_inside_tree()) return false;
    for (Node* m : get_tree()->get_group_members(ProceduralIslandLevel::MIST_JUNGLE_GROUP))
        if (alive(m)) return true;
    return false;
}

bool FishingRod::_is_heaven_level() const {
    if (!is_inside_tree()) return false;
    for (Node* m : get_tree()->get_group_members(GameGroups::HEAVEN))
        if (alive(m)) return true;
    return false;
}

// In the jungle the fake trees are the obstacles for the grapple; elsewhere it is the environment
// mask shared with the soul hook.
uint32_t FishingRod::_obstacle_mask() const {
    return _is_jungle_level() ? SOUL_HOOK_FAKE_TREE_MASK : SOUL_HOOK_ENVIRONMENT_COLLISION_MASK;
}

// Sweeps the wielder's shape along the path and returns the point where it should stop. The target
// comes back unchanged if the path is clear, very short or cannot be tested.
Vector2 FishingRod::_clamp_grapple_destination_to_world(Vector2 from, Vector2 to, uint32_t mask) const {
    Node2D* w = wielder_node();
    const CollisionShape2D* shape = first_shape(w);
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(this);
    const Vector2 motion = to - from;
    if (shape == nullptr || world == nullptr || motion.length_squared() < 0.000001f) return to;
    PhysicsShapeQueryParameters2D q;
    q.shape = shape->get_shape();
    Transform2D xf = shape->get_global_transform();
    // Keeps the shape's offset from the wielder's origin, so the returned point can be used as the
    // wielder's position.
    xf.origin = from + (shape->get_global_position() - w->get_global_position());
    q.transform = xf;
    q.motion = motion;
    q.collision_mask = mask;
    q.exclude.push_back(w->get_instance_id());
    const PhysicsCastResult hit = world->cast_motion(q);
    if (!hit.hit || hit.safe_fraction >= 1.0f) return to;
    const float length = motion.length();
    // Leaves a gap before the obstacle: 8 units, or a tenth of the path if that is less. A path of
    // 200 blocked at half gives 100 - 8 = 92 from the start; a path of 50 gives 25 - 5 = 20.
    const float back = std::min(8.0f, length * 0.1f);
    return from + motion * hit.safe_fraction - motion.normalized() * back;
}

Vector2 FishingRod::_clamp_to_room(Vector2 p, const Rect2& room) {
    // An empty rectangle means there is no room to stay in, so the point passes through.
    if (!(room.size.x > 0.0f && room.size.y > 0.0f)) return p;
    const float m = float(GRAPPLE_ROOM_MARGIN);
    Vector2 out = p;
    // An axis no wider than two margins is left alone, since the lower bound would reach or pass
    // the upper one and std::clamp needs them in order. With margin m, a room from 0 to 100 keeps
    // x between m and 100 - m.
    if (room.size.x > 2 * m) out.x = std::clamp(p.x, room.position.x + m, room.position.x + room.size.x - m);
    if (room.size.y > 2 * m) out.y = std::clamp(p.y, room.position.y + m, room.position.y + room.size.y - m);
    return out;
}

// Guards against landing in the void. Levels outside the heaven group, and a heaven level without
// a Ground tile layer, accept any point.
bool FishingRod::_has_heaven_ground_at(Vector2 p) const {
    if (!_is_heaven_level()) return true;
    Node* level = get_tree()->get_first_node_in_group(GameGroups::HEAVEN);
    auto* ground = level != nullptr ? dynamic_cast<TileMapLayer*>(level->find_child("Ground", true)) : nullptr;
    if (ground == nullptr) return true;
    // One sample over a filled cell is enough, so a landing at the edge of the ground still
    // counts.
    for (const Vector2& offset : HEAVEN_GROUND_SAMPLE_OFFSETS)
        if (ground->has_cell(ground->local_to_map(ground->to_local(p + offset)))) return true;
    return false;
}

void FishingRod::_set_grapple_pass_through(bool on) {
    auto* body = dynamic_cast<CollisionObject2D*>(wielder_node());
    if (body == nullptr) return;
    if (on) {
        // Saves the mask only if none is held, so switching on twice does not overwrite the real
        // mask with 0. The field is a signed 64-bit value, which leaves -1 free to mean that
        // nothing is saved.
        if (_grapple_saved_collision_mask < 0) _grapple_saved_collision_mask = int64_t(body->get_collision_mask());
        body->set_collision_mask(0);
    } else if (_grapple_saved_collision_mask >= 0) {
        body->set_collision_mask(uint32_t(_grapple_saved_collision_mask));
        _grapple_saved_collision_mask = -1;
    }
}

// Tells whether the wielder's shape would overlap an obstacle at p. A wielder without a usable
// shape, or a missing world, counts as free.
bool FishingRod::_wielder_free_at(Vector2 p, uint32_t mask) const {
    Node2D* w = wielder_node();
    const CollisionShape2D* shape = first_shape(w);
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(this);
    if (shape == nullptr || world == nullptr) return true;
    PhysicsShapeQueryParameters2D q;
    q.shape = shape->get_shape();
    q.transform = Transform2D();
    q.transform.origin = p + (shape->get_global_position() - w->get_global_position());
    q.collision_mask = mask;
    q.exclude.push_back(w->get_instance_id());
    // The buffer is reused between calls because the landing search may test many points in a row.
    // One overlap settles the answer, hence the limit of 1.
    thread_local std::vector<PhysicsShapeResult> results;
    return world->intersect_shape_into(q, results, 1) == 0;
}

// Searches outwards in rings around the centre and returns the first free point, so the result is
// nearest to within one ring step. If every point fails, the centre itself comes back, so callers
// cannot take the result as free.
Vector2 FishingRod::find_nearest_safe_position(Vector2 centre, const Rect2& bounds) const {
    if (first_shape(wielder_node()) == nullptr) return centre;
    const uint32_t mask = _obstacle_mask();
    if (_wielder_free_at(centre, mask)) return centre;
    const double range = current_tool_data ? current_tool_data->get_legendary_grapple_lock_range() : 0.0;
    const int rings = int(std::ceil(std::max(range, GRAPPLE_LANDING_MIN_RADIUS) / GRAPPLE_LANDING_STEP));
    // Empty bounds mean no limit. The bounds apply to ring points only; a free centre is accepted
    // above without being checked against them.
    const bool bounded = bounds.size.x > 0.0f && bounds.size.y > 0.0f;
    for (int k = 1; k <= rings; ++k) {
        // Rings 1 to 6 have six points, and ring 10 has ten. From the sixth ring on, radius and
        // count grow together, so neighbouring points stay about 6.28 steps apart along the arc.
        const int points = std::max(6, k);
        const double radius = GRAPPLE_LANDING_STEP * k;
        for (int s = 0; s < points; ++s) {
            const double a = Math::TAU * double(s) / double(points);
            const Vector2 p = centre + Vector2(float(std::cos(a) * radius), float(std::sin(a) * radius));
            if (bounded && !bounds.has_point(p)) continue;
            if (_wielder_free_at(p, mask)) return p;
        }
    }
    return centre;
}

// Works out where the reel will take the wielder and stores both ends for
// _apply_grapple_retract_pull. If the destination is refused, the pull stays inactive and the
// wielder does not move.
void FishingRod::_begin_grapple_retract_pull() {
    // Clears an earlier pull first, which also gives back a saved collision mask before a new one
    // may be taken.
    _end_grapple_pull(false);
    Node2D* w = wielder_node();
    if (!has_grappling_hook_affix() || w == nullptr) return;
    const Vector2 start = w->get_global_position();
    Vector2 dest;
    if (Node2D* box = _grapple_lock_alive() ? get_grapple_lock_target() : nullptr) {
        const Vector2 chest = box->get_global_position();
        // Points from the chest back to the wielder, so the landing is on the near side: start (0,
        // 0) and chest (100, 0) give (-1, 0), a spot just left of the chest. When the two almost
        // coincide, the cast direction decides, then plain right.
        Vector2 dir = start - chest;
        if (dir.length() > 1.0f)
            dir = dir.normalized();
        else if (const Vector2 aim = _resolve_cast_direction(); aim.length_squared() > 0.0001f)
            dir = aim;
        else
            dir = {1.0f, 0.0f};
        dest = chest + dir * float(GRAPPLE_PLAYER_OFFSET);
    } else {
        dest = _cast_target_global;
    }
    Rect2 room;
    const bool dungeon = _is_dungeon_level(&room);
    const bool jungle = !dungeon && _is_jungle_level();
    // The sweep runs first and the room clamp last, so the margin to the room's edge holds
    // whatever the sweep returned.
    if (dungeon)
        dest = _clamp_to_room(_clamp_grapple_destination_to_world(start, dest, SOUL_HOOK_ENVIRONMENT_COLLISION_MASK),
                              room);
    else if (jungle)
        dest = _clamp_grapple_destination_to_world(start, dest, SOUL_HOOK_FAKE_TREE_MASK);
    // Tested on the final destination, since the clamps above may have moved it onto water, lava
    // or empty sky.
    if (FishingUtil::is_water_at(dest, this) || FishingUtil::is_lava_at(dest, this)) return;
    if (!_has_heaven_ground_at(dest)) return;
    _grapple_pull_active = true;
    _grapple_pull_start_global = start;
    _grapple_pull_dest_global = dest;
    // Dungeon and jungle paths were already shortened at obstacles. Elsewhere the path may cross
    // them, so the wielder's collision mask is dropped until _end_grapple_pull restores it.
    if (!dungeon && !jungle) _set_grapple_pass_through(true);
}

// Places the wielder at the share r of the path and settles the landing once r reaches 1. It
// relies on the two ends stored by _begin_grapple_retract_pull.
void FishingRod::_apply_grapple_retract_pull(double r) {
    Node2D* w = wielder_node();
    if (w == nullptr) {
        _end_grapple_pull(false);
        return;
    }
    r = std::clamp(r, 0.0, 1.0);
    const bool locked = _grapple_lock_alive();
    if (r < 1.0) {
        w->set_global_position(_grapple_pull_start_global +
                               (_grapple_pull_dest_global - _grapple_pull_start_global) * float(r));
    } else {
        Rect2 room;
        const bool dungeon = _is_dungeon_level(&room);
        // The search is held to the room only for a dry hook point in a dungeon; next to a chest
        // it may use any free spot around the destination.
        Vector2 landing = find_nearest_safe_position(_grapple_pull_dest_global, locked || !dungeon ? Rect2() : room);
        // Needed even after a bounded search, because that can return its centre unchecked.
        if (!locked && dungeon) landing = _clamp_to_room(landing, room);
        // The search tests for obstacles, not for ground, so it may step off an island; the
        // wielder then goes back to where the pull began.
        if (!_has_heaven_ground_at(landing)) landing = _grapple_pull_start_global;
        w->set_global_position(landing);
        // Ended as a normal finish, since the landing has just been chosen and needs no second
        // search.
        _end_grapple_pull(false);
    }
    if (locked) _line_anchor_global = get_grapple_lock_target()->get_global_position();
}

void FishingRod::_end_grapple_pull(bool early) {
    // Read before the reset below, so that only a pull that was really running moves the wielder.
    const bool was_active = _grapple_pull_active;
    _grapple_pull_active = false;
    _grapple_pull_start_global = Vector2();
    _grapple_pull_dest_global = Vector2();
    // A pull cut short may have left the wielder inside an obstacle: it steps out to the nearest free spot.
    if (early && was_active) {
        if (Node2D* w = wielder_node()) {
            Rect2 room;
            const bool dungeon = _is_dungeon_level(&room);
            w->set_global_position(find_nearest_safe_position(w->get_global_position(), dungeon ? room : Rect2()));
        }
    }
    // Comes after the wielder has been moved, so collisions return at the new spot. It runs on
    // every call and does nothing when no mask was saved.
    _set_grapple_pass_through(false);
}
