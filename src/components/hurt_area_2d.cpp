/*
 * Runs one hit from contact to follow-ups. The area_entered signal leads to apply_hit_from, which
 * works through a chain of refusals, rolls the damage once and passes it to one branch for player
 * owners or another for the rest. Both branches measure the health really lost and feed that
 * number to lifesteal and affix effects. Since damage and effects can free the nodes involved,
 * object ids are taken beforehand and looked up again between steps. A hit is recorded after its
 * branch has run, and that record refuses repeats.
 */
#include "src/components/hurt_area_2d.hpp"

#include <algorithm>

#include "engine/core/deferred.hpp"
#include "engine/input/input.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_hit_dispatch.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/effects/projectile.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace {

// Shared by every hurt area, as it is a file-wide variable; while it is empty the engine's mouse
// position is used.
std::function<Vector2()> g_pointer_source;

Vector2 pointer_world_position() {
    if (g_pointer_source) return g_pointer_source();
    return Input::get_singleton().get_mouse_world_position();
}

bool alive(ObjectID id) { return ObjectDB::is_valid(id); }

// Looks an object up by id and casts it in one step. A freed object and one of another type both
// give null, so callers need a single test.
template <class T>
T* offered(ObjectID id) {
    return dynamic_cast<T*>(ObjectDB::get_instance(id));
}

// A node without a 2D position counts as lying at the origin.
Vector2 global_position_of(const Node* node) {
    if (auto* n2d = dynamic_cast<const Node2D*>(node)) return n2d->get_global_position();
    return Vector2();
}

// A component that no longer exists counts as zero health, so a target freed by the hit has lost
// all it had: with 30 before the hit, the damage dealt comes out as 30.
int64_t health_now(ObjectID health_id) {
    auto* h = dynamic_cast<HealthComponent*>(ObjectDB::get_instance(health_id));
    return h != nullptr ? h->get_current_health() : 0;
}

WeaponAffixEffects* weapon_hit_effects(const Node* from) {
    return from->is_inside_tree() ? autoload<WeaponAffixEffects>() : nullptr;
}

bool is_staff_projectile(const Node* node) {
    auto* projectile = dynamic_cast<const Projectile*>(node);
    return projectile != nullptr && projectile->is_staff_projectile();
}

bool parent_suppresses_staff_affixes(const Node* parent) {
    auto* sw = dynamic_cast<const Projectile*>(parent);
    return sw != nullptr && sw->suppresses_staff_exclusive_affixes();
}

} // namespace

void HurtArea2D::set_pointer_world_position_source(std::function<Vector2()> source) {
    g_pointer_source = std::move(source);
}

void HurtArea2D::_enter_tree() {
    // A node can enter the tree more than once. A second connection would run apply_hit_from twice
    // for each contact, so the flag limits it to one.
    if (!_entered_connected) {
        _entered_connected = true;
        area_entered.connect([this](Area2D* area) { apply_hit_from(area); }, this);
    }
    // The deferred call carries the id instead of this, because the area may be freed before the
    // call runs.
    const ObjectID id = get_instance_id();
    call_deferred([id]() {
        if (auto* self = dynamic_cast<HurtArea2D*>(ObjectDB::get_instance(id))) self->set_monitorable(false);
    });
}

Node* HurtArea2D::get_hurt_owner() const {
    if (Node* o = get_owner()) return o;
    return get_parent();
}

// Null when there is no owner, no such child, or a child of another type; apply_hit_from accepts
// an owner without health.
HealthComponent* HurtArea2D::get_owner_health() const {
    Node* owner = get_hurt_owner();
    if (owner == nullptr) return nullptr;
    return dynamic_cast<HealthComponent*>(owner->get_node_or_null("HealthComponent"));
}

// Outside a tree the step number stays 0, so repeated hits from one area without swings then look
// like hits of the same step.
uint64_t HurtArea2D::_physics_frame() const {
    SceneTree* tree = get_tree();
    return tree != nullptr ? tree->get_physics_frames() : 0;
}

// A missing id or a value that is not a number means no swing (-1). A floating value is cut to an
// integer, so 7.0 and 7 name the same swing.
int64_t HurtArea2D::_swing_id_of(const Area2D* area) {
    if (!area->has_meta(MELEE_SWING_META)) return -1;
    Variant v = area->get_meta(MELEE_SWING_META);
    if (v.is<int64_t>()) return v.get<int64_t>();
    if (v.is<double>()) return int64_t(v.get<double>());
    return -1;
}

// All negative swing ids fold into -1, so an area without swings has just one key per owner.
HurtArea2D::HitKey HurtArea2D::_hit_key(const HitArea2D* area, const Node* owner, int64_t swing_id) {
    return HitKey{area->get_instance_id().value, owner->get_instance_id().value, swing_id >= 0 ? swing_id : -1};
}

// Looks only under the key for areas without swings; a hit recorded under a swing id is not
// reported here.
bool HurtArea2D::was_hit_by_area_this_physics_frame(const Area2D* area) const {
    auto* hit = dynamic_cast<const HitArea2D*>(area);
    Node* owner = get_hurt_owner();
    if (hit == nullptr || owner == nullptr) return false;
    auto it = _hit_record.find(_hit_key(hit, owner, -1));
    if (it == _hit_record.end()) return false;
    const auto* frame = std::get_if<uint64_t>(&it->second);
    return frame != nullptr && *frame == _physics_frame();
}

// The defender named in the metadata wins over the node tree. Otherwise the nearest match going
// upward is taken, and null means that no enemy stands behind the hit.
Node* HurtArea2D::resolve_attacker(HitArea2D* area) {
    if (area == nullptr) return nullptr;
    if (Node* defender = combat_meta_node(area, HitArea2D::RAID_DEFENDER_SOURCE_META)) return defender;
    Node* n = area->get_parent();
    for (int i = 0; i < ATTACKER_SEARCH_DEPTH && n != nullptr; ++i, n = n->get_parent()) {
        // The source enemy is asked for before the group test, so a projectile with a living
        // source speaks for that enemy; without one the walk goes on upward.
        if (auto* projectile = dynamic_cast<Projectile*>(n)) {
            if (Node* source = projectile->get_source_enemy(); source != nullptr && is_instance_valid(source))
                return source;
        }
        if (n->is_in_group(GameGroups::ENEMY)) return n;
    }
    return nullptr;
}

// The refusals come before the damage roll and the record, so a refused hit leaves no trace and
// the same area can strike later. True means that the hit was handed over, even if it cost no
// health.
bool HurtArea2D::apply_hit_from(Area2D* raw_area) {
    auto* area = dynamic_cast<HitArea2D*>(raw_area);
    Node* owner = get_hurt_owner();
    if (area == nullptr || owner == nullptr) return false;

    // One hit per swing, or per physics step for areas without a swing.
    const int64_t swing_id = _swing_id_of(area);
    const HitKey key = _hit_key(area, owner, swing_id);
    const uint64_t frame = _physics_frame();
    if (auto it = _hit_record.find(key); it != _hit_record.end()) {
        // Any record of the same swing refuses, however old it is. Without a swing only the same
        // step refuses: a hit recorded in step 100 blocks another in step 100, while one in step
        // 101 goes through and overwrites the number.
        if (swing_id >= 0) return false;
        const auto* recorded = std::get_if<uint64_t>(&it->second);
        if (recorded != nullptr && *recorded == frame) return false;
    }
    const uint64_t owner_key = owner->get_instance_id().value;
    // Segment tracking applies only to areas without a swing id, whose per-step record alone would
    // let the same target be hit again one step later.
    const bool ricochet = swing_id < 0 && area->uses_ricochet_segment_dedupe();
    if (ricochet && area->has_damaged_target_in_segment(owner_key)) return false;

    Node* attacking_player = area->_find_attacking_player();

    // Nothing is hurt by its own hit areas.
    Node* n = area->get_parent();
    // The walk covers at most ANCESTOR_SEARCH_DEPTH parents, starting with the direct parent of
    // the hit area.
    for (int i = 0; i < ANCESTOR_SEARCH_DEPTH && n != nullptr; ++i, n = n->get_parent())
        if (n == owner) return false;

    if (auto* staff = dynamic_cast<Projectile*>(area->get_parent());
        staff != nullptr && staff->is_split_excluded_enemy(owner_key))
        return false;
    // An owner that does not implement DamageableTarget has no say here and passes.
    if (auto* d = dynamic_cast<DamageableTarget*>(owner); d != nullptr && !d->is_damageable()) return false;

    HealthComponent* health = get_owner_health();
    const int64_t hp_before = health != nullptr ? health->get_current_health() : 0;
    // Only a health component at zero or below refuses. An owner without one is still struck, but
    // its dealt damage counts as 0, which skips the effects that depend on it.
    if (health != nullptr && hp_before <= 0) return false;

    const bool player_owner = owner->is_in_group(GameGroups::PLAYER);
    // _player_branch uses the result of its PlayerBody cast without a null test and relies on this
    // check.
    if (player_owner ? dynamic_cast<PlayerBody*>(owner) == nullptr
                     : dynamic_cast<CombatDamageTarget*>(owner) == nullptr)
        return false;

    const DamageHitResult roll = area->get_damage_detailed();

    const ObjectID self_id = get_instance_id();
    const ObjectID owner_id = owner->get_instance_id();
    const ObjectID area_id = area->get_instance_id();
    {
        // The scope lasts until the closing brace, so the damage, the follow-ups, the knock-back
        // and the record all happen within it.
        CombatHitDispatch::Scope dispatch;
        if (player_owner)
            _player_branch(area, owner, health, hp_before, roll.damage);
        else
            _other_branch(area, owner, health, hp_before, roll.damage, roll.is_critical, attacking_player);

        // The follow-ups may have freed the owner, the area or this hurt area.
        if (alive(self_id) && alive(area_id)) {
            // The raw owner and area pointers may be used here only because their ids have just
            // been found alive.
            if (alive(owner_id) && dynamic_cast<KnockBackTarget*>(owner) != nullptr) apply_knock_back(area);
            if (swing_id >= 0)
                _hit_record[key] = true;
            else
                _hit_record[key] = frame;
            if (ricochet) area->mark_damaged_target_in_segment(owner_key);
        }
    }
    return true;
}

// Hit on a player. The ids are taken before take_damage, since afterwards the attacker, the area
// or the player may be gone.
void HurtArea2D::_player_branch(HitArea2D* area, Node* owner, HealthComponent* health, int64_t hp_before,
                                int64_t amount) {
    Node* attacker = resolve_attacker(area);
    const ObjectID owner_id = owner->get_instance_id();
    const ObjectID attacker_id = attacker != nullptr ? attacker->get_instance_id() : ObjectID();
    const ObjectID health_id = health != nullptr ? health->get_instance_id() : ObjectID();
    const ObjectID area_id = area->get_instance_id();

    dynamic_cast<PlayerBody*>(owner)->take_damage(amount, PLAYER_HIT_INVINCIBLE_SEC, false, attacker);

    // Health lost, not damage rolled: a roll of 50 against 20 remaining health gives at most 20,
    // and a hit that cost nothing gives 0 and ends the branch.
    const int64_t dealt = health != nullptr ? std::max<int64_t>(0, hp_before - health_now(health_id)) : 0;
    if (dealt <= 0 || !alive(area_id)) return;

    if (auto* thief = offered<Enemy>(attacker_id)) thief->apply_attack_lifesteal_from_player_hit(dealt);

    Node* parent = area->get_parent();
    const bool parent_is_staff = is_staff_projectile(parent);
    if (auto* procs = offered<Enemy>(attacker_id);
        procs != nullptr && !area->get_meta(HitArea2D::SUPPRESS_WEAPON_HIT_AFFIXES_META, false).as_bool()) {
        const bool defender = offered<Node>(attacker_id)->is_in_group(GameGroups::RAID_DEFENDER);
        // A staff projectile triggers these affixes only when a raid defender fired it, and is
        // then passed along; for other attackers the projectile must not be a staff one.
        if (!parent_is_staff || defender) {
            Node* staff = parent_is_staff && defender ? parent : nullptr;
            procs->apply_weapon_hit_affixes_on_player(dealt, area->get_global_position(), staff);
        }
    }
    // Checked again because each effect above may have freed the area.
    if (!alive(area_id)) return;
    if (auto* burn = dynamic_cast<Enemy*>(combat_meta_node(area, HitArea2D::ENEMY_BULLET_BURN_SOURCE_META));
        burn != nullptr && alive(owner_id))
        burn->apply_bullet_burn_to_player(owner);
    if (!alive(area_id)) return;
    // Reached only after a hit that took health, so an enemy projectile that dealt none is not
    // removed here.
    if (auto* p = dynamic_cast<Projectile*>(area->get_parent()); p != nullptr && p->is_enemy_projectile())
        p->queue_free();
}

// Hit on anything but a player. Whether the hit comes from a player, a summon or another enemy
// decides which follow-ups run.
void HurtArea2D::_other_branch(HitArea2D* area, Node* owner, HealthComponent* health, int64_t hp_before, int64_t amount,
                               bool is_critical, Node* attacking_player) {
    Node* attacker = resolve_attacker(area);
    const ObjectID owner_id = owner->get_instance_id();
    const ObjectID attacker_id = attacker != nullptr ? attacker->get_instance_id() : ObjectID();
    const ObjectID player_id = attacking_player != nullptr ? attacking_player->get_instance_id() : ObjectID();
    const ObjectID health_id = health != nullptr ? health->get_instance_id() : ObjectID();
    const ObjectID area_id = area->get_instance_id();
    Node* parent = area->get_parent();
    const ObjectID parent_id = parent != nullptr ? parent->get_instance_id() : ObjectID();
    const bool from_player = attacking_player != nullptr;
    const bool parent_suppresses = parent_suppresses_staff_affixes(parent);

    // Where a staff split would start, measured while the owner surely exists.
    bool split_may_follow = false;
    Vector2 split_position;
    const uint64_t excluded_enemy_id = owner->get_instance_id().value;
    if (from_player && health != nullptr && amount > 0 && hp_before > 0) {
        // A staff projectile may split unless it suppresses staff affixes; any other projectile
        // needs explicit permission, and a hit area under a different parent never leads to a
        // split.
        if (is_staff_projectile(parent))
            split_may_follow = !parent_suppresses;
        else if (auto* orb = dynamic_cast<Projectile*>(parent))
            split_may_follow = orb->allows_staff_split();
        if (split_may_follow) {
            auto* holder = dynamic_cast<Enemy*>(owner);
            Node2D* hurt = holder != nullptr ? holder->get_hurt_area() : nullptr;
            split_position =
                (hurt != nullptr && is_instance_valid(hurt)) ? hurt->get_global_position() : global_position_of(owner);
        }
    }

    // Marked before the damage, so the mark is already in place if this hit kills the enemy.
    if (from_player && amount > 0)
        if (auto* mark = dynamic_cast<Enemy*>(owner)) mark->mark_damaged_by_player();

    if (auto* target = offered<CombatDamageTarget>(owner_id)) target->take_damage(amount, is_critical);

    if (!alive(area_id)) return;
    // The burn receives the rolled amount. It runs before dealt is measured, so health it takes at
    // once counts as part of this hit.
    if (auto* lava = dynamic_cast<ToolScene*>(combat_meta_node(area, HitArea2D::PLAYER_WEAPON_BURN_SOURCE_META));
        lava != nullptr && alive(owner_id))
        lava->apply_lava_burn_to_enemy(owner, amount);

    const int64_t dealt = health != nullptr ? std::max<int64_t>(0, hp_before - health_now(health_id)) : 0;
    const Vector2 hit_position = alive(area_id) ? area->get_global_position() : Vector2();

    if (from_player && dealt > 0) {
        if (auto* steal = offered<PlayerBody>(player_id)) steal->apply_lifesteal_from_weapon_damage(dealt);
        if (auto* notify = offered<Enemy>(owner_id); notify != nullptr && alive(player_id))
            notify->notify_damaged_by_player(dealt, offered<Node>(player_id));
        WeaponAffixEffects* effects = weapon_hit_effects(this);
        if (effects != nullptr && alive(player_id) && alive(owner_id))
            effects->apply_player_weapon_hit_effects(offered<Node>(player_id), offered<Node>(owner_id), dealt,
                                                     !parent_suppresses);
        effects = weapon_hit_effects(this);
        // The target may be dead by now. The split still works from the position and the enemy id
        // saved before the damage.
        if (split_may_follow && effects != nullptr && alive(player_id) && alive(area_id))
            effects->try_staff_split_from_direct_hit(offered<Node>(player_id), offered<Node>(owner_id), area,
                                                     split_position, excluded_enemy_id);
        if (offered<Projectile>(parent_id) != nullptr) {
            // Finishing waits until the current call chain is over, and goes by id because the
            // projectile may be freed in the meantime.
            call_deferred([parent_id]() {
                if (auto* finisher = offered<Projectile>(parent_id)) finisher->finish_after_hit();
            });
        }
    } else if (dealt > 0) {
        if (auto* thief = offered<Enemy>(attacker_id)) thief->apply_attack_lifesteal_from_player_hit(dealt);
    }

    // Independent of the player's part above: justice summons and raid defenders run their own
    // weapon affixes on the enemy they struck.
    if (dealt > 0) {
        auto* summon = offered<Enemy>(attacker_id);
        if (summon != nullptr &&
            (summon->is_justice_summon() || offered<Node>(attacker_id)->is_in_group(GameGroups::RAID_DEFENDER))) {
            Node* staff = is_staff_projectile(offered<Node>(parent_id)) ? offered<Node>(parent_id) : nullptr;
            // True without a staff projectile as well; only a staff that suppresses its affixes
            // turns it off.
            const bool staff_exclusive = !(staff != nullptr && parent_suppresses_staff_affixes(staff));
            summon->apply_weapon_hit_affixes_on_enemy(offered<Node>(owner_id), dealt, hit_position, staff,
                                                      staff_exclusive);
            WeaponAffixEffects* effects = weapon_hit_effects(this);
            if (staff != nullptr && effects != nullptr && alive(attacker_id) && alive(parent_id))
                effects->try_ally_summon_staff_split_from_direct_hit(offered<Node>(attacker_id),
                                                                     offered<Node>(owner_id), staff, hit_position);
        }
    }
}

// Without a player among the ancestors searched, the push starts from the hit area itself. With
// one, it follows the line from player to pointer, wherever the weapon happens to be.
void HurtArea2D::apply_knock_back(HitArea2D* area) {
    Node* owner = get_hurt_owner();
    auto* target = dynamic_cast<KnockBackTarget*>(owner);
    if (area == nullptr || target == nullptr) return;
    Vector2 source = area->get_global_position();
    Node* n = area->get_parent();
    for (int i = 0; i < ANCESTOR_SEARCH_DEPTH && n != nullptr; ++i, n = n->get_parent()) {
        if (!n->is_in_group(GameGroups::PLAYER)) continue;
        const Vector2 to_pointer = pointer_world_position() - global_position_of(n);
        const Vector2 dir = to_pointer.is_zero_approx() ? Vector2() : to_pointer.normalized();
        // The source is set opposite the aim. With the player at (0, 0), the pointer at (50, 0)
        // and the target at (30, 0), the direction is (1, 0) and the source (-70, 0). A pointer on
        // the player gives no direction, so the source is the target's own position.
        source = global_position_of(owner) - dir * PLAYER_MELEE_KNOCKBACK_REACH;
        break;
    }
    target->knock_back(source, area->knockback_power);
}
