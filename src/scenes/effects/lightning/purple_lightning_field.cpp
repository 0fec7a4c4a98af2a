/*
 * Strikes the enemies nearest a wielder, once through `zap` or repeatedly through a child node
 * whose `_process` calls it. A zap collects targets, draws the bolt, then damages the targets one
 * by one. Damage can free nodes, so ids are looked up again after each step that may do so. The
 * scratch lists are shared by all zaps, so a zap copies its targets to ids before any damage could
 * start another one.
 */
#include "src/scenes/effects/lightning/purple_lightning_field.hpp"

#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/effects/lightning/chain_lightning_effect.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace {

// Summed frame times can end a hair below 0.4 or 5.0; without this margin the zap or the end would
// slip by a frame.
constexpr double TICK_EPSILON = 1e-9;

bool valid(const Node* n) { return n != nullptr && is_instance_valid(n) && !n->is_queued_for_deletion(); }

// An enemy's health through its member (no lookup by name), anything else's child "HealthComponent".
HealthComponent* health_of_enemy(Enemy* e) {
    if (e->health_component != nullptr) return e->health_component;
    return dynamic_cast<HealthComponent*>(e->get_node_or_null(HealthComponent::NODE_NAME));
}

HealthComponent* health_of(Node* n) {
    if (auto* e = dynamic_cast<Enemy*>(n); e != nullptr && e->health_component != nullptr) return e->health_component;
    return dynamic_cast<HealthComponent*>(n->get_node_or_null(HealthComponent::NODE_NAME));
}

struct Candidate {
    Node2D* node;
    float dist_sq;
};

// Scratch kept between zaps, so a zap does not allocate once warm.
std::vector<Candidate>& candidates() {
    static std::vector<Candidate> list;
    return list;
}

std::vector<Node2D*>& targets_scratch() {
    static std::vector<Node2D*> list;
    return list;
}

// Null for a wielder that is not a PlayerBody or holds no ToolScene; `zap` then leaves out the
// begin and end calls.
ToolScene* tool_of(Node* owner) {
    auto* body = dynamic_cast<PlayerBody*>(owner);
    return body != nullptr ? dynamic_cast<ToolScene*>(body->get_current_tool_node()) : nullptr;
}

} // namespace

// `spawn` finds a running field by this name, so the two must stay the same.
PurpleLightningField::PurpleLightningField() { set_name(NODE_NAME); }

void PurpleLightningField::collect_targets(Node2D* owner, std::vector<Node2D*>& out) {
    out.clear();
    if (owner == nullptr || owner->get_tree() == nullptr) return;
    const Vector2 centre = owner->get_global_position();
    // Distances are compared squared to avoid a root: 150 px gives 22500, within 40000.
    const float range_sq = float(RANGE * RANGE);
    std::vector<Candidate>& list = candidates();
    list.clear();
    // The distance first: it rules out nearly every member with one cast; an enemy answers the rest
    // through its own members.
    for (Node* n : owner->get_tree()->get_group_members(GameGroups::ENEMY)) {
        if (n == owner || n->is_queued_for_deletion()) continue;
        if (auto* enemy = dynamic_cast<Enemy*>(n)) {
            const float d2 = (enemy->get_global_position() - centre).length_squared();
            if (d2 > range_sq || !enemy->is_damageable()) continue;
            // Only a known health of 0 or less rules an enemy out; one without a health component
            // stays a candidate.
            if (HealthComponent* h = health_of_enemy(enemy); h != nullptr && h->get_current_health() <= 0) continue;
            list.push_back({enemy, d2});
            continue;
        }
        auto* n2d = dynamic_cast<Node2D*>(n);
        if (n2d == nullptr) continue;
        const float d2 = (n2d->get_global_position() - centre).length_squared();
        if (d2 > range_sq) continue;
        // A group member that does not implement DamageableTarget passes this test and is judged
        // by health alone.
        if (auto* d = dynamic_cast<DamageableTarget*>(n); d != nullptr && !d->is_damageable()) continue;
        if (HealthComponent* h = health_of(n); h != nullptr && h->get_current_health() <= 0) continue;
        list.push_back({n2d, d2});
    }
    // Only the nearest `keep` entries are put in order, so with 20 candidates 6 are sorted and 14
    // are left as they fall. Equal distances have no fixed order.
    const size_t keep = std::min<size_t>(list.size(), MAX_TARGETS);
    std::partial_sort(list.begin(), list.begin() + std::ptrdiff_t(keep), list.end(),
                      [](const Candidate& a, const Candidate& b) { return a.dist_sq < b.dist_sq; });
    for (size_t i = 0; i < keep; ++i) out.push_back(list[i].node);
}

int PurpleLightningField::zap(Node* owner_node, int64_t base) {
    auto* owner = dynamic_cast<Node2D*>(owner_node);
    if (!valid(owner) || !owner->is_inside_tree()) return 0;
    base = std::max<int64_t>(1, base);
    std::vector<Node2D*>& targets = targets_scratch();
    collect_targets(owner, targets);
    if (targets.empty()) return 0;

    // Bolts hang beside the wielder, not under it, so they do not move along with it. The limit
    // therefore counts the bolts of all wielders sharing that parent; at the limit the damage
    // still happens, just without a new bolt.
    Node* bolt_parent = owner->get_parent() != nullptr ? owner->get_parent() : owner;
    if (ChainLightningEffect::count_under(bolt_parent) < MAX_ACTIVE_BOLTS)
        ChainLightningEffect::spawn(bolt_parent, owner->get_global_position(), targets, owner);

    // Ids, since a strike may free a target or, through its death, others.
    ObjectID ids[MAX_TARGETS];
    // `collect_targets` returns at most MAX_TARGETS nodes, which is what keeps the fixed array
    // large enough.
    const size_t count = targets.size();
    for (size_t i = 0; i < count; ++i) ids[i] = targets[i]->get_instance_id();
    const ObjectID owner_id = owner->get_instance_id();
    ToolScene* tool = tool_of(owner);
    // The tool is kept by id because a strike may free it. The loop below leaves early only by
    // `continue`, so the end call is reached whenever the tool still exists.
    const ObjectID tool_id = tool != nullptr ? tool->get_instance_id() : ObjectID();
    if (tool != nullptr) tool->begin_field_zap();
    int struck = 0;
    for (size_t i = 0; i < count; ++i) {
        Node* target = dynamic_cast<Node*>(ObjectDB::get_instance(ids[i]));
        // Targets freed by an earlier strike or unable to take damage are passed over and not
        // counted. Once the wielder is gone, the rest are skipped too.
        auto* taker = dynamic_cast<CombatDamageTarget*>(target);
        if (taker == nullptr || !ObjectDB::is_valid(owner_id)) continue;
        int64_t damage = base;
        bool critical = false;
        if (auto* source = dynamic_cast<OutgoingDamageSource*>(owner)) {
            const DamageHitResult r = source->compute_outgoing_damage_detailed(base);
            damage = r.damage;
            critical = r.is_critical;
        }
        HealthComponent* health = health_of(target);
        const ObjectID health_id = health != nullptr ? health->get_instance_id() : ObjectID();
        // What was dealt is measured as health lost, not taken from the roll: a hit of 50 that
        // lowers health from 100 to 65 counts as 35.
        const int64_t before = health != nullptr ? health->get_current_health() : 0;
        auto* enemy = dynamic_cast<Enemy*>(target);
        // The mark is set before the damage, so anything the hit or a death sets off already finds
        // it.
        if (damage > 0 && enemy != nullptr) enemy->mark_damaged_by_player();
        taker->take_damage(damage, critical);
        ++struck;
        // If the strike freed the health component, the loss cannot be read and counts as 0, so
        // lifesteal and hit effects are skipped.
        auto* health_after = dynamic_cast<HealthComponent*>(ObjectDB::get_instance(health_id));
        const int64_t after = health_after != nullptr ? health_after->get_current_health() : before;
        const int64_t dealt = std::max<int64_t>(0, before - after);
        if (dealt <= 0 || !ObjectDB::is_valid(owner_id)) continue;
        if (auto* body = dynamic_cast<PlayerBody*>(owner)) body->apply_lifesteal_from_weapon_damage(dealt);
        // The id is tested before the pointer is used, since the strike may have freed the enemy.
        // The next step tests both ids again, because this call may have consequences of its own.
        if (ObjectDB::is_valid(ids[i]) && enemy != nullptr) enemy->notify_damaged_by_player(dealt, owner);
        if (auto* effects = autoload<WeaponAffixEffects>();
            effects != nullptr && ObjectDB::is_valid(ids[i]) && ObjectDB::is_valid(owner_id))
            effects->apply_player_weapon_hit_effects(owner, target, dealt, true);
    }
    if (auto* t = dynamic_cast<ToolScene*>(ObjectDB::get_instance(tool_id))) t->end_field_zap();
    return struck;
}

PurpleLightningField* PurpleLightningField::spawn(Node* owner, int64_t base) {
    if (!valid(owner) || !owner->is_inside_tree()) return nullptr;
    // A field that is done but not yet freed is not revived; a new one is added beside it.
    if (auto* running = dynamic_cast<PurpleLightningField*>(owner->find_child(NODE_NAME, false));
        running != nullptr && !running->is_queued_for_deletion() && !running->_done) {
        running->refresh(base);
        return running;
    }
    auto made = std::make_unique<PurpleLightningField>();
    made->_owner_id = owner->get_instance_id();
    // Base and clocks are set before the node enters the tree.
    made->refresh(base);
    return static_cast<PurpleLightningField*>(owner->add_child(std::move(made)));
}

void PurpleLightningField::refresh(int64_t base) {
    _base = std::max<int64_t>(1, base);
    _elapsed = 0.0;
    _tick = 0.0;
}

void PurpleLightningField::_process(double delta) {
    if (_done) return;
    Node* owner = dynamic_cast<Node*>(ObjectDB::get_instance(_owner_id));
    if (!valid(owner) || !owner->is_inside_tree()) {
        _done = true;
        queue_free();
        return;
    }
    _elapsed += delta;
    _tick += delta;
    if (_tick >= TICK_INTERVAL - TICK_EPSILON) {
        // The remainder carries over so zaps do not drift: 0.45 leaves 0.05, and the next zap
        // comes 0.35 s later. A long frame still zaps once, with the surplus kept for later
        // frames. The max covers a tick accepted just below 0.4.
        _tick = std::max(0.0, _tick - TICK_INTERVAL);
        const ObjectID self = get_instance_id();
        zap(owner, _base);
        // The zap may have freed this node, so its id is checked before any member is read.
        if (!ObjectDB::is_valid(self) || _done) return;
    }
    // Tested after the zap, so one that falls due on the last frame still strikes.
    if (_elapsed >= LIFETIME - TICK_EPSILON) {
        _done = true;
        queue_free();
    }
}
