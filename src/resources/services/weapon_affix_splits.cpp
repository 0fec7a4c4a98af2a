// WeaponAffixEffects, staff split: the split entries of the three wielders and the two pools.
#include <algorithm>
#include <cmath>

#include "engine/core/deferred.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/effects/projectile_pool.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/ranged_shot_math.hpp"
#include "src/scenes/tools/staff_scene/element_staff/element_staff.hpp"
#include "src/scenes/tools/staff_scene/element_staff/player_element_orb.hpp"
#include "src/scenes/tools/staff_scene/staff.hpp"
#include "src/scenes/tools/staff_scene/staff_projectile/staff_projectile.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

namespace {

// A null lookup passes through the cast as null, and an object of another type turns into null
// too, so callers need just one null check.
template <class T>
T* live(ObjectID id) {
    return dynamic_cast<T*>(ObjectDB::get_instance(id));
}

// The null test has to come first, because the id is read through the pointer.
bool valid(Node* n) { return n != nullptr && ObjectDB::is_valid(n->get_instance_id()); }

// Prefers the position of the enemy's hurt area, and falls back to the node's own position when
// that area is missing or no longer valid. A null or non-2D node gives the zero vector.
Vector2 split_anchor(Node* enemy) {
    if (auto* e = dynamic_cast<Enemy*>(enemy)) {
        Node2D* hurt = e->get_hurt_area();
        if (hurt != nullptr && is_instance_valid(hurt)) return hurt->get_global_position();
    }
    auto* n2d = dynamic_cast<Node2D*>(enemy);
    return n2d != nullptr ? n2d->get_global_position() : Vector2();
}

// The squared length is compared, so the limit is a length of 0.01: (0.005, 0) gives 0.000025 and
// counts as zero. _apply_staff_split reads such a position as "none given".
bool near_zero(Vector2 v) { return v.length_squared() < 0.0001f; }

} // namespace

// ------------------------------------------------------------------------------------------ pools

void WeaponAffixEffects::_prune_active_staff_splits() {
    // A node queued for deletion already counts as gone, so its slot opens before the object is
    // actually destroyed.
    auto gone = [](ObjectID id) {
        Node* n = live<Node>(id);
        return n == nullptr || n->is_queued_for_deletion();
    };
    _active_player_staff_splits.erase(
        std::remove_if(_active_player_staff_splits.begin(), _active_player_staff_splits.end(), gone),
        _active_player_staff_splits.end());
    _active_other_staff_splits.erase(
        std::remove_if(_active_other_staff_splits.begin(), _active_other_staff_splits.end(), gone),
        _active_other_staff_splits.end());
}

// Counting prunes first and so changes both lists, which is why the method is not const. The same
// holds for the other count.
int64_t WeaponAffixEffects::count_player_staff_splits() {
    _prune_active_staff_splits();
    return int64_t(_active_player_staff_splits.size());
}

int64_t WeaponAffixEffects::count_other_staff_splits() {
    _prune_active_staff_splits();
    return int64_t(_active_other_staff_splits.size());
}

// Asks whether there is room for one more: the comparison is strict, so a pool can reach its
// maximum but not pass it. Both lists are pruned whichever one is asked about.
bool WeaponAffixEffects::_can_spawn_staff_split(bool for_player) {
    _prune_active_staff_splits();
    return for_player ? int64_t(_active_player_staff_splits.size()) < STAFF_SPLIT_MAX_ACTIVE_PLAYER
                      : int64_t(_active_other_staff_splits.size()) < STAFF_SPLIT_MAX_ACTIVE_OTHER;
}

// The projectile must not be null, as its id is read without a check. An id enters the list once,
// since a duplicate would take up two places under the limit.
void WeaponAffixEffects::_register_staff_split_projectile(Node* projectile, bool for_player) {
    _prune_active_staff_splits();
    std::vector<ObjectID>& pool = for_player ? _active_player_staff_splits : _active_other_staff_splits;
    const ObjectID id = projectile->get_instance_id();
    if (std::find(pool.begin(), pool.end(), id) == pool.end()) pool.push_back(id);
}

// The metadata flag stays on the node between flights, so a reused bolt is connected the first
// time only. Without it each reuse would add another handler to the same signal.
void WeaponAffixEffects::_connect_staff_split_exit_once(Node* projectile) {
    if (projectile == nullptr || projectile->get_meta(STAFF_SPLIT_EXIT_META, false).as_bool()) return;
    projectile->set_meta(STAFF_SPLIT_EXIT_META, true);
    const ObjectID id = projectile->get_instance_id();
    // A pooled bolt leaves the tree at the end of every flight: it leaves both lists each time.
    projectile->tree_exiting.connect(
        [this, id] {
            // Both lists are searched because the handler does not know which pool the current
            // flight was registered in, and erasing an absent id changes nothing. The id is
            // captured by value, so the handler does not touch the projectile itself.
            auto drop = [id](std::vector<ObjectID>& list) {
                list.erase(std::remove(list.begin(), list.end(), id), list.end());
            };
            drop(_active_player_staff_splits);
            drop(_active_other_staff_splits);
        },
        this);
}

// ------------------------------------------------------------------------------------------ the weapon

ItemDataTool* WeaponAffixEffects::_get_staff_split_tool_data(Node* player) const {
    // Each cast turns a mismatch into null, so a node that is not a player body, an empty hand or
    // a held node that is not a tool all end in null. The returned pointer is borrowed from the
    // tool and is used within the calling method only.
    auto* body = dynamic_cast<PlayerBody*>(player);
    auto* tool = body != nullptr ? dynamic_cast<ToolScene*>(body->get_current_tool_node()) : nullptr;
    return tool != nullptr ? tool->get_current_tool_data_tool().get() : nullptr;
}

// Accepts null, so callers can pass the result of a weapon lookup straight in and treat "no
// weapon" and "wrong affix" alike.
bool WeaponAffixEffects::_can_apply_staff_split(const ItemDataTool* tool) const {
    return tool != nullptr && tool->affix_id == "staff_split" && ToolAffix::is_staff_weapon_tool(tool);
}

// The choice goes from specific to general: the weapon's own scene, then the orb for an element
// staff, then the scene set on the held staff, then the default. A scene named by the weapon but
// unknown to the registry is passed over instead of failing later.
std::string WeaponAffixEffects::_resolve_staff_projectile_scene(Node* player, const ItemDataTool& weapon) const {
    if (!weapon.projectile_scene.empty() && SceneRegistry::has(weapon.projectile_scene)) return weapon.projectile_scene;
    auto* body = dynamic_cast<PlayerBody*>(player);
    auto* staff = body != nullptr ? dynamic_cast<Staff*>(body->get_current_tool_node()) : nullptr;
    // The element staff shoots orbs, so it splits into orbs.
    if (dynamic_cast<ElementStaff*>(staff) != nullptr) return PlayerElementOrb::SCENE_PATH;
    if (staff != nullptr && !staff->projectile_scene.empty()) return staff->projectile_scene;
    return DEFAULT_STAFF_PROJECTILE_SCENE;
}

std::string WeaponAffixEffects::_resolve_defender_staff_projectile_scene(Node* clone,
                                                                         const ItemDataTool& weapon) const {
    // Same order as for the player, but the held tool is found through AiWeaponWielder and need
    // only be a RangedToolScene, so the scene of a ranged tool that is not a staff is accepted
    // here.
    if (!weapon.projectile_scene.empty() && SceneRegistry::has(weapon.projectile_scene)) return weapon.projectile_scene;
    auto* wielder = dynamic_cast<AiWeaponWielder*>(clone);
    auto* ranged = wielder != nullptr ? dynamic_cast<RangedToolScene*>(wielder->get_current_tool_node()) : nullptr;
    if (dynamic_cast<ElementStaff*>(ranged) != nullptr) return PlayerElementOrb::SCENE_PATH;
    if (ranged != nullptr && !ranged->projectile_scene.empty()) return ranged->projectile_scene;
    return DEFAULT_STAFF_PROJECTILE_SCENE;
}

// ------------------------------------------------------------------------------------------ the player

void WeaponAffixEffects::try_staff_split_from_direct_hit(Node* player, Node* enemy, HitArea2D* hit_area,
                                                         Vector2 hit_world_pos, uint64_t exclude_enemy_id) {
    // The projectile is reached as the parent of the hit area, so a hit area that hangs under
    // anything else does not split.
    if (!valid(player) || hit_area == nullptr) return;
    auto* carrier = dynamic_cast<Projectile*>(hit_area->get_parent());
    if (carrier == nullptr || (!carrier->is_staff_projectile() && !carrier->allows_staff_split())) return;
    // Explosive projectiles are turned away before their trigger is consumed, which leaves it
    // available to try_staff_split_from_explosion.
    if (carrier->is_explosive_projectile()) return;
    // The trigger is spent before the pool and the weapon are asked.
    if (!carrier->consume_staff_split_trigger()) return;
    if (!_can_spawn_staff_split(true)) return;
    ItemDataTool* weapon = _get_staff_split_tool_data(player);
    if (!_can_apply_staff_split(weapon)) return;
    // An id given by the caller wins over the struck enemy. With neither, 0 stands for "exclude
    // nobody".
    const uint64_t excluded =
        exclude_enemy_id != 0 ? exclude_enemy_id : (valid(enemy) ? enemy->get_instance_id().value : 0);
    _apply_staff_split(SplitOwner::PLAYER, player, player, *weapon, affix_power_of(weapon), hit_world_pos, excluded,
                       enemy);
}

void WeaponAffixEffects::try_staff_split_from_explosion(Node* staff_proj, Node* player, Vector2 explosion_center,
                                                        uint64_t exclude_enemy_id) {
    auto* bolt = dynamic_cast<Projectile*>(staff_proj);
    if (!valid(player) || bolt == nullptr || !bolt->is_explosive_projectile()) return;
    // Here the pool is asked before the trigger, the reverse of the direct hit: when the pool is
    // full, the bolt keeps its trigger.
    if (!_can_spawn_staff_split(true)) return;
    if (!bolt->consume_staff_split_trigger()) return;
    ItemDataTool* weapon = _get_staff_split_tool_data(player);
    if (!_can_apply_staff_split(weapon)) return;
    // No struck enemy is passed on. If the explosion centre is near zero, only the excluded id can
    // supply a position.
    _apply_staff_split(SplitOwner::PLAYER, player, player, *weapon, affix_power_of(weapon), explosion_center,
                       exclude_enemy_id, nullptr);
}

void WeaponAffixEffects::try_staff_split_from_weapon_skill(Node* player, Node* enemy, Vector2 hit_world_pos,
                                                           uint64_t exclude_enemy_id) {
    // A weapon skill brings no projectile, so there is no trigger to consume and every qualifying
    // call may split. The pool limit is what bounds repeated calls.
    if (!valid(player)) return;
    ItemDataTool* weapon = _get_staff_split_tool_data(player);
    if (!_can_apply_staff_split(weapon) || !_can_spawn_staff_split(true)) return;
    const uint64_t excluded =
        exclude_enemy_id != 0 ? exclude_enemy_id : (valid(enemy) ? enemy->get_instance_id().value : 0);
    _apply_staff_split(SplitOwner::PLAYER, player, player, *weapon, affix_power_of(weapon), hit_world_pos, excluded,
                       enemy);
}

// ------------------------------------------------------------------------------------------ the clones

void WeaponAffixEffects::try_defender_staff_split_from_direct_hit(Node* defender, Node* player, Node* staff_proj,
                                                                  Vector2 hit_world_pos) {
    auto* bolt = dynamic_cast<Projectile*>(staff_proj);
    if (!valid(defender) || !valid(player) || bolt == nullptr || bolt->is_explosive_projectile()) return;
    // The short circuit matters: with a full pool the right-hand side is not evaluated and the
    // trigger stays unspent. An unsuitable weapon is found out only afterwards, when the trigger
    // is already used.
    if (!_can_spawn_staff_split(false) || !bolt->consume_staff_split_trigger()) return;
    ItemDataTool* weapon = clone_weapon_data(defender);
    if (!_can_apply_staff_split(weapon)) return;
    // No enemy id or struck enemy is needed, because a defender's split falls back to the player's
    // position and ignores exclusions.
    _apply_staff_split(SplitOwner::DEFENDER, defender, player, *weapon, affix_power_of(weapon), hit_world_pos, 0,
                       nullptr);
}

void WeaponAffixEffects::try_defender_staff_split_from_explosion(Node* defender, Node* player, Node* staff_proj,
                                                                 Vector2 explosion_center) {
    // Unlike the direct hit, this entry does not look at the explosive flag. The caller decides
    // that an explosion took place.
    auto* bolt = dynamic_cast<Projectile*>(staff_proj);
    if (!valid(defender) || !valid(player) || bolt == nullptr) return;
    if (!_can_spawn_staff_split(false) || !bolt->consume_staff_split_trigger()) return;
    ItemDataTool* weapon = clone_weapon_data(defender);
    if (!_can_apply_staff_split(weapon)) return;
    _apply_staff_split(SplitOwner::DEFENDER, defender, player, *weapon, affix_power_of(weapon), explosion_center, 0,
                       nullptr);
}

void WeaponAffixEffects::try_defender_staff_split_from_weapon_skill(Node* defender, Node* player,
                                                                    Vector2 hit_world_pos) {
    // There is no trigger on this route either, so nothing is used up when the weapon or the pool
    // refuses.
    if (!valid(defender) || !valid(player)) return;
    ItemDataTool* weapon = clone_weapon_data(defender);
    if (!_can_apply_staff_split(weapon) || !_can_spawn_staff_split(false)) return;
    _apply_staff_split(SplitOwner::DEFENDER, defender, player, *weapon, affix_power_of(weapon), hit_world_pos, 0,
                       nullptr);
}

void WeaponAffixEffects::try_ally_summon_staff_split_from_direct_hit(Node* summon, Node* enemy, Node* staff_proj,
                                                                     Vector2 hit_world_pos) {
    auto* bolt = dynamic_cast<Projectile*>(staff_proj);
    if (!valid(summon) || !valid(enemy) || bolt == nullptr || bolt->is_explosive_projectile()) return;
    // Passing false selects the pool that ally summons share with defenders, so bolts of one kind
    // can use up the room of the other.
    if (!_can_spawn_staff_split(false) || !bolt->consume_staff_split_trigger()) return;
    ItemDataTool* weapon = clone_weapon_data(summon);
    if (!_can_apply_staff_split(weapon)) return;
    _apply_staff_split(SplitOwner::ALLY_SUMMON, summon, nullptr, *weapon, affix_power_of(weapon), hit_world_pos,
                       enemy->get_instance_id().value, enemy);
}

void WeaponAffixEffects::try_ally_summon_staff_split_from_explosion(Node* summon, Node* enemy, Node* staff_proj,
                                                                    Vector2 explosion_center) {
    auto* bolt = dynamic_cast<Projectile*>(staff_proj);
    // The enemy may be missing, as an explosion need not have struck one. The excluded id then
    // becomes 0 and no anchor is passed.
    if (!valid(summon) || bolt == nullptr) return;
    if (!_can_spawn_staff_split(false) || !bolt->consume_staff_split_trigger()) return;
    ItemDataTool* weapon = clone_weapon_data(summon);
    if (!_can_apply_staff_split(weapon)) return;
    const uint64_t excluded = valid(enemy) ? enemy->get_instance_id().value : 0;
    _apply_staff_split(SplitOwner::ALLY_SUMMON, summon, nullptr, *weapon, affix_power_of(weapon), explosion_center,
                       excluded, valid(enemy) ? enemy : nullptr);
}

void WeaponAffixEffects::try_ally_summon_staff_split_from_weapon_skill(Node* summon, Node* enemy,
                                                                       Vector2 hit_world_pos) {
    // Here the enemy is required, since it provides both the exclusion and the fallback position.
    if (!valid(summon) || !valid(enemy)) return;
    ItemDataTool* weapon = clone_weapon_data(summon);
    if (!_can_apply_staff_split(weapon) || !_can_spawn_staff_split(false)) return;
    _apply_staff_split(SplitOwner::ALLY_SUMMON, summon, nullptr, *weapon, affix_power_of(weapon), hit_world_pos,
                       enemy->get_instance_id().value, enemy);
}

void WeaponAffixEffects::_proc_defender_staff_split_on_hit(Node* defender, Node* player, int64_t dealt,
                                                           Node* staff_proj, Vector2 hit_world_pos) {
    // Routes a hit by what caused it. A non-explosive projectile goes to the direct-hit entry, an
    // explosive one stops here so that its contact does not split as well, and null or a node that
    // is not a projectile is handled as a weapon skill. Hits that dealt no damage do nothing.
    if (dealt <= 0 || !_can_apply_staff_split(clone_weapon_data(defender))) return;
    if (auto* bolt = dynamic_cast<Projectile*>(staff_proj)) {
        if (bolt->is_explosive_projectile()) return;
        try_defender_staff_split_from_direct_hit(defender, player, staff_proj, hit_world_pos);
        return;
    }
    try_defender_staff_split_from_weapon_skill(defender, player, hit_world_pos);
}

void WeaponAffixEffects::_proc_ally_summon_staff_split_on_hit(Node* summon, Node* enemy, int64_t dealt,
                                                              Node* staff_proj, Vector2 hit_world_pos) {
    // Follows the defender's routing, with both nodes checked up front because each branch below
    // needs a living enemy.
    if (dealt <= 0 || !valid(summon) || !valid(enemy)) return;
    if (!_can_apply_staff_split(clone_weapon_data(summon))) return;
    if (auto* bolt = dynamic_cast<Projectile*>(staff_proj)) {
        if (bolt->is_explosive_projectile()) return;
        try_ally_summon_staff_split_from_direct_hit(summon, enemy, staff_proj, hit_world_pos);
        return;
    }
    try_ally_summon_staff_split_from_weapon_skill(summon, enemy, hit_world_pos);
}

// ------------------------------------------------------------------------------------------ the split

void WeaponAffixEffects::_apply_staff_split(SplitOwner kind, Node* source, Node* target_player,
                                            const ItemDataTool& weapon, double power, Vector2 position,
                                            uint64_t exclude_enemy_id, Node* hit_enemy) {
    const bool for_player = kind == SplitOwner::PLAYER;
    const std::string scene = for_player ? _resolve_staff_projectile_scene(source, weapon)
                                         : _resolve_defender_staff_projectile_scene(source, weapon);
    // The splits join the level as siblings of the wielder, not as its children, so they do not
    // move along with it. A wielder without a parent has nowhere to put them.
    Node* parent = source->get_parent();
    if (parent == nullptr) return;
    Vector2 centre = position;
    // A near-zero position is replaced by a living anchor: the player for defenders, an enemy for
    // the others. A non-zero excluded id is the only candidate then, and the struck enemy is used
    // just when that id is 0. If no anchor is found, the given position stays.
    if (near_zero(centre)) {
        if (kind == SplitOwner::DEFENDER) {
            if (auto* p = dynamic_cast<Node2D*>(target_player)) centre = p->get_global_position();
        } else if (Node* anchor = exclude_enemy_id != 0 ? live<Node>(ObjectID(exclude_enemy_id)) : hit_enemy;
                   dynamic_cast<Node2D*>(anchor) != nullptr) {
            centre = split_anchor(anchor);
        }
    }
    // Worked out once before the loop, so all splits of one volley carry equal damage.
    const int64_t damage = RangedShotMath::scaled_damage(weapon.get_effective_base_damage(),
                                                         ToolAffix::get_legendary_staff_split_damage_ratio(power));
    const int64_t count = ToolAffix::get_legendary_staff_split_max_count(power);
    // The exclusion names an enemy, which means nothing to a defender's shot at the player.
    const uint64_t excluded = kind == SplitOwner::DEFENDER ? 0 : exclude_enemy_id;
    for (int64_t i = 0; i < count; ++i) {
        // Asked again on each pass because every spawn registers itself at once. With one place
        // left and a count of three, the first split is made and the second pass returns.
        if (!_can_spawn_staff_split(for_player)) return;
        // Each split draws its own angle over the full circle, so directions are not evenly spread
        // and may nearly coincide. A draw of 0.25 is a quarter turn and gives the direction (0,
        // 1).
        const float angle = float(randf() * Math::TAU);
        const Vector2 dir = Vector2(1.0f, 0.0f).rotated(angle);
        // The resolved path doubles as the switch between the two spawn routes. In both, the start
        // is moved from the centre along the flight direction, so each split begins on its own
        // side of the hit point.
        if (scene == PlayerElementOrb::SCENE_PATH)
            _spawn_staff_split_orb(kind, source, parent, weapon, centre + dir * SPLIT_SPAWN_OFFSET, dir, damage,
                                   excluded);
        else
            _spawn_staff_split_projectile(kind, source, target_player, parent, scene, centre + dir * SPLIT_SPAWN_OFFSET,
                                          dir, damage, excluded);
    }
}

void WeaponAffixEffects::_spawn_staff_split_projectile(SplitOwner kind, Node* source, Node* target_player, Node* parent,
                                                       const std::string& scene, Vector2 at, Vector2 direction,
                                                       int64_t damage, uint64_t exclude_enemy_id) {
    const bool for_player = kind == SplitOwner::PLAYER;
    // Checked before a projectile is acquired, so a full pool does not take a node it cannot use.
    if (!_can_spawn_staff_split(for_player)) return;
    // The unique_ptr owns the node until it is handed to the level. If the scene does not yield a
    // Projectile, the early return destroys it.
    std::unique_ptr<Node> made = ProjectilePool::acquire_in(get_tree(), scene);
    auto* shot = dynamic_cast<Projectile*>(made.get());
    if (shot == nullptr) return;
    // A direction shorter than 0.0001 cannot be normalized in a useful way, so it becomes straight
    // right. Others are reduced to unit length.
    const Vector2 dir = direction.length_squared() < 1e-8f ? Vector2(1.0f, 0.0f) : direction.normalized();
    shot->direction = dir;
    shot->damage = damage;
    // The split point is in world space, while set_position works in the parent's space, so it is
    // converted for the parent the shot is about to join.
    shot->set_position(RangedShotMath::to_local_of(parent, at));
    auto* bolt = dynamic_cast<StaffProjectile*>(shot);
    if (bolt != nullptr) {
        bolt->configure(false, 1.0, false, {});
        if (kind != SplitOwner::ALLY_SUMMON) bolt->set_suppress_staff_exclusive_affixes(true);
        if (kind != SplitOwner::DEFENDER) bolt->set_split_exclude_enemy_id(exclude_enemy_id);
    }
    HitArea2D* hit = shot->get_hit_area();
    if (hit != nullptr) {
        // The damage is kept both on the shot and on its hit area, and the two must agree. Only
        // the player is set as attacker here; the clones get their source in finalize.
        hit->set_damage(damage);
        if (kind == SplitOwner::PLAYER) hit->set_attacking_player(source);
    }
    // Registered before it joins the tree. A deferred shot would otherwise hold no place until the
    // end of the frame, and the loop in _apply_staff_split could overrun the limit.
    _register_staff_split_projectile(shot, for_player);
    _connect_staff_split_exit_once(shot);
    // Ids are captured instead of pointers because the shot or its wielder may be gone by the time
    // the deferred call runs.
    const ObjectID shot_id = shot->get_instance_id();
    const ObjectID source_id = source->get_instance_id();
    (void)target_player;
    // The ally summon's bolts join at once, the others at the end of the frame; the clones' are marked
    // once they are in the level.
    auto finalize = [shot_id, source_id, kind, damage]() {
        auto* s = live<Projectile>(shot_id);
        Node* src = live<Node>(source_id);
        if (s == nullptr || !s->is_inside_tree()) return;
        // Written a second time after the shot has entered the tree, so that nothing run on entry
        // leaves another value in place.
        if (HitArea2D* h = s->get_hit_area()) h->set_damage(damage);
        // If the wielder has disappeared, the shot still flies with its damage but without being
        // tied to a source.
        if (src == nullptr) return;
        // The player has no branch, as the attacker was already set before the shot was queued.
        if (kind == SplitOwner::DEFENDER) {
            if (auto* b = dynamic_cast<StaffProjectile*>(s)) b->setup_for_raid_defender(src);
        } else if (kind == SplitOwner::ALLY_SUMMON) {
            if (HitArea2D* h = s->get_hit_area()) WeaponAiWielderUtil::assign_weapon_hit_source(h, src);
        }
    };
    if (kind == SplitOwner::ALLY_SUMMON) {
        // Ownership passes to the parent here, which leaves the unique_ptr empty. finalize finds
        // the shot again by its id.
        parent->add_child(std::move(made));
        finalize();
        return;
    }
    // Ownership travels through the closure as a raw pointer and is taken back in its first line.
    // The closure must therefore run exactly once, as a second run would claim the same node
    // again.
    Node* raw = made.release();
    const ObjectID parent_id = parent->get_instance_id();
    call_deferred([raw, parent_id, finalize]() {
        std::unique_ptr<Node> owned(raw);
        Node* p = live<Node>(parent_id);
        // When the level has gone in the meantime, the unique_ptr destroys the shot. It never
        // entered the tree, so tree_exiting does not remove its id; the next prune does.
        if (p == nullptr || !p->is_inside_tree()) return;
        p->add_child(std::move(owned));
        finalize();
    });
}

// ------------------------------------------------------------------------------------------ split orbs

Node2D* WeaponAffixEffects::_pick_split_orb_target(Node* around, uint64_t exclude_enemy_id, double range) {
    // Picks the nearest enemy in range of the given node, and returns the excluded one only when
    // no other qualifies. With a range of 100, the excluded enemy at 20 and another at 90, the one
    // at 90 is chosen. A null node gives no target.
    auto* centre = dynamic_cast<Node2D*>(around);
    SceneTree* tree = centre != nullptr && valid(centre) ? centre->get_tree() : nullptr;
    if (tree == nullptr) return nullptr;
    const Vector2 at = centre->get_global_position();
    const double range_sq = range * range;
    Node2D* best = nullptr;
    // The search starts at the limit, so an enemy exactly on the edge fails the "nearer"
    // comparison and is accepted through the best == nullptr test instead. With a range of 10, an
    // enemy 10 away has 100, which is neither above nor below 100.
    double best_sq = range_sq;
    Node2D* excluded = nullptr;
    for (Node* n : tree->get_group_members(GameGroups::ENEMY)) {
        auto* e = dynamic_cast<Node2D*>(n);
        if (e == nullptr || e->is_queued_for_deletion()) continue;
        // Only members that implement DamageableTarget can be refused on this ground; other nodes
        // in the group remain candidates.
        if (auto* d = dynamic_cast<DamageableTarget*>(n); d != nullptr && !d->is_damageable()) continue;
        if (auto* enemy = dynamic_cast<Enemy*>(n); enemy != nullptr && enemy->active_state == Enemy::State::DEAD)
            continue;
        const double d2 = double((e->get_global_position() - at).length_squared());
        if (d2 > range_sq) continue;
        // The excluded enemy is set aside and not compared, so it cannot displace another
        // candidate however near it is.
        if (e->get_instance_id().value == exclude_enemy_id) {
            excluded = e;
        } else if (best == nullptr || d2 < best_sq) {
            best = e;
            best_sq = d2;
        }
    }
    return best != nullptr ? best : excluded;
}

void WeaponAffixEffects::_spawn_staff_split_orb(SplitOwner kind, Node* source, Node* parent, const ItemDataTool& weapon,
                                                Vector2 at, Vector2 direction, int64_t damage,
                                                uint64_t exclude_enemy_id) {
    const bool for_player = kind == SplitOwner::PLAYER;
    if (!_can_spawn_staff_split(for_player)) return;
    double mult = weapon.get_effective_range_multiplier();
    // The finite test is needed besides the sign test, because NaN <= 0 is false and would
    // otherwise spread into the range and travel distance.
    if (!std::isfinite(mult) || mult <= 0.0) mult = 1.0;
    const double range = ELEMENT_ORB_SPLIT_RANGE_BASE * mult;
    // The account is the player on whose behalf the orb flies: the wielder itself, or the summon's
    // owner. It stays null for defenders and for a summon that is not an AiWeaponWielder.
    Node* account = nullptr;
    if (kind == SplitOwner::PLAYER) {
        account = source;
    } else if (kind == SplitOwner::ALLY_SUMMON) {
        if (auto* wielder = dynamic_cast<AiWeaponWielder*>(source)) account = wielder->get_summon_owner();
    }
    // The range is measured from the account, not from the split point. Without an account the orb
    // gets no target and has just its direction.
    Node2D* target = kind == SplitOwner::DEFENDER ? nullptr : _pick_split_orb_target(account, exclude_enemy_id, range);
    const Vector2 dir = direction.length_squared() < 1e-8f ? Vector2(1.0f, 0.0f) : direction.normalized();
    auto orb = std::make_unique<PlayerElementOrb>();
    orb->set_suppress_staff_exclusive_affixes(true);
    // A split orb is not allowed to split in turn, which keeps one hit from setting off a chain.
    orb->set_allow_staff_split(false);
    // The travel distance is derived from the range, so a weapon multiplier of 1.5 lengthens both
    // by half.
    orb->setup(at, target, dir, damage, ELEMENT_ORB_SPLIT_SPEED, account, ELEMENT_ORB_TRAVEL_MULT * range, range);
    if (kind == SplitOwner::DEFENDER)
        orb->setup_for_raid_defender(source);
    else if (kind == SplitOwner::ALLY_SUMMON)
        orb->setup_for_ally_summon(source);
    // Orbs are newly made instead of being acquired from the projectile pool, yet they are
    // registered in the same lists and count towards the same limits as bolts.
    PlayerElementOrb* raw = orb.release();
    _register_staff_split_projectile(raw, for_player);
    _connect_staff_split_exit_once(raw);
    const ObjectID parent_id = parent->get_instance_id();
    // Orbs of all three kinds wait for the deferred call, the summon's included. No finalize step
    // follows, because the wielder's setup was done before queuing.
    call_deferred([raw, parent_id]() {
        std::unique_ptr<Node> owned(raw);
        Node* p = live<Node>(parent_id);
        if (p == nullptr || !p->is_inside_tree()) return;
        p->add_child(std::move(owned));
    });
}
