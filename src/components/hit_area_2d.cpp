/*
 * Rolls the damage of a hit area and switches its collision on and off at moments when that is
 * allowed. get_damage_detailed spreads the base damage, lets a raid defender or the attacking
 * player turn it into an outgoing hit, then applies a critical fixed at spawn and the outgoing
 * multiplier. enabled defers the switch; enabled_immediate acts at once unless a hit is being
 * applied or a physics step is running. The segment set only records targets: nothing here skips a
 * marked one.
 */
#include "src/components/hit_area_2d.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/deferred.hpp"
#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_hit_dispatch.hpp"
#include "src/components/combat_links.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/effects/projectile.hpp"

namespace {

// Not owned, and shared by all hit areas. The generator must outlive its use here or be replaced,
// with null bringing back the global one.
RandomNumberGenerator* g_roll_rng = nullptr;

RandomNumberGenerator& roll_rng() { return g_roll_rng != nullptr ? *g_roll_rng : RandomNumberGenerator::global(); }

int64_t round_half_away(double v) { return int64_t(std::llround(v)); }

} // namespace

// The metadata holds an ObjectID, not a pointer, so a node freed in the meantime gives null, as do
// a missing key and a value of another type.
Node* combat_meta_node(const Node* node, const char* key) {
    if (node == nullptr || !node->has_meta(key)) return nullptr;
    Variant v = node->get_meta(key);
    if (!v.is<ObjectID>()) return nullptr;
    return dynamic_cast<Node*>(ObjectDB::get_instance(v.get<ObjectID>()));
}

void HitArea2D::set_roll_generator(RandomNumberGenerator* rng) { g_roll_rng = rng; }

void HitArea2D::_enter_tree() {
    Node* first = get_child(0);
    // Held weakly: once the shape is gone, _apply_enabled switches only the area itself.
    _collision_shape = WeakRef<Node>(first);
    if (first == nullptr) push_error("HitArea2D: a hit area needs a collision shape as its first child");
}

Node* HitArea2D::_find_raid_defender_source() const {
    Node* source = combat_meta_node(this, RAID_DEFENDER_SOURCE_META);
    // A source that cannot compute outgoing damage counts as none, which lets the search go on to
    // the player.
    if (source == nullptr || dynamic_cast<OutgoingDamageSource*>(source) == nullptr) return nullptr;
    return source;
}

Node* HitArea2D::_find_attacking_player() const {
    // A player set directly wins over the climb through the ancestors.
    if (Node* p = _attacking_player.get()) return p;
    Node* n = get_parent();
    for (int i = 0; i < ANCESTOR_SEARCH_DEPTH && n != nullptr; ++i, n = n->get_parent()) {
        if (n->is_in_group(GameGroups::PLAYER)) return n;
    }
    return nullptr;
}

DamageHitResult HitArea2D::get_damage_detailed() const {
    // The shift by 2 lets the spread take away as well as add: with damage 20, a roll of 0 gives
    // 18 and a roll of 4 gives 22.
    const int64_t raw = damage + roll_rng().randi_range(0, 5) - 2;

    bool spawn_critical = false;
    Node* n = get_parent();
    for (int i = 0; i < ANCESTOR_SEARCH_DEPTH && n != nullptr; ++i, n = n->get_parent()) {
        if (auto* src = dynamic_cast<Projectile*>(n)) {
            // The nearest projectile decides, and the climb stops there.
            spawn_critical = src->get_spawn_critical();
            break;
        }
    }

    OutgoingDamageSource* roller = nullptr;
    if (Node* defender = _find_raid_defender_source()) {
        roller = dynamic_cast<OutgoingDamageSource*>(defender);
    } else if (Node* player = _find_attacking_player()) {
        roller = dynamic_cast<OutgoingDamageSource*>(player);
    }

    DamageHitResult result;
    if (roller != nullptr) {
        result = roller->compute_outgoing_damage_detailed(raw);
        // The spawn critical never multiplies a hit that the roller already reports as critical.
        if (spawn_critical && !result.is_critical) {
            result.is_critical = true;
            result.damage = std::max<int64_t>(0, round_half_away(double(result.damage) * CRIT_DAMAGE_MULT));
        }
    } else {
        result.damage = raw;
        // With no roller the critical is only flagged; the damage stays at the raw roll.
        result.is_critical = spawn_critical;
    }

    if (!Math::is_equal_approx(_outgoing_damage_mult, 1.0)) {
        const double f = std::clamp(_outgoing_damage_mult, 0.0, 1.0);
        // The factor can only lower the hit: 15 at 0.5 is 7.5, rounded to 8.
        result.damage = std::max<int64_t>(0, round_half_away(double(result.damage) * f));
    }
    return result;
}

void HitArea2D::set_outgoing_damage_mult(double mult) {
    // NaN would pass through std::clamp unchanged, since its comparisons are false, so it is
    // caught first.
    _outgoing_damage_mult = std::isnan(mult) ? 1.0 : std::clamp(mult, 0.0, 1.0);
}

void HitArea2D::set_ricochet_segment_dedupe_enabled(bool value) {
    _ricochet_dedupe = value;
    // Switching off forgets the marked targets; switching on keeps any already there.
    if (!value) _segment_targets.clear();
}

bool HitArea2D::has_damaged_target_in_segment(uint64_t target_id) const {
    return _segment_targets.count(target_id) != 0;
}

void HitArea2D::mark_damaged_target_in_segment(uint64_t target_id) { _segment_targets.insert(target_id); }

void HitArea2D::_apply_enabled(bool turn_on) {
    set_monitoring(turn_on);
    set_monitorable(turn_on);
    if (auto* shape = dynamic_cast<CollisionShape2D*>(_collision_shape.get()))
        shape->set_disabled(!turn_on);
    else if (auto* poly = dynamic_cast<CollisionPolygon2D*>(_collision_shape.get()))
        poly->set_disabled(!turn_on);
}

void HitArea2D::_bump() {
    const Vector2 p = get_position();
    set_position(Vector2(p.x + BUMP_DISTANCE, p.y));
    // The area ends where it began, but its position has been written twice since it was switched
    // on.
    set_position(p);
}

void HitArea2D::enabled(bool turn_on) {
    // The deferred calls carry the id instead of `this`, because the area may be freed before
    // either of them runs.
    const ObjectID id = get_instance_id();
    call_deferred([id, turn_on]() {
        auto* self = dynamic_cast<HitArea2D*>(ObjectDB::get_instance(id));
        if (self == nullptr) return;
        self->_apply_enabled(turn_on);
        if (turn_on) {
            // Queued from inside the first call, so the bump comes after collision has been
            // switched on.
            call_deferred([id]() {
                if (auto* again = dynamic_cast<HitArea2D*>(ObjectDB::get_instance(id))) again->_bump();
            });
        }
    });
}

void HitArea2D::enabled_immediate(bool turn_on) {
    SceneTree* tree = get_tree();
    // Collision must not change under a running hit or physics step. On this path the area is
    // still in its old state when the call returns.
    if (CombatHitDispatch::is_active() || (tree != nullptr && tree->is_in_physics_step())) {
        enabled(turn_on);
        return;
    }
    _apply_enabled(turn_on);
    if (turn_on) _bump();
}

HitArea2D* add_player_hit_area(Node* parent, const PlayerHitAreaSpec& spec) {
    auto* area = parent->make_child<HitArea2D>();
    area->set_name("HitArea2D");
    area->set_collision_layer(PhysicsLayers::PLAYER_HITS);
    area->set_collision_mask(spec.mask);
    // Starts with monitoring off whatever spec.shape_enabled says, so the area detects nothing
    // until it is switched on.
    area->set_monitoring(false);
    area->set_monitorable(false);
    area->set_position(spec.area_offset);
    auto* cs = area->make_child<CollisionShape2D>(spec.shape);
    cs->set_name("CollisionShape2D");
    cs->set_position(spec.shape_offset);
    cs->set_disabled(!spec.shape_enabled);
    return area;
}
