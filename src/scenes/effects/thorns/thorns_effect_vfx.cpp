/*
 * Turns part of a hit's damage into a burst around its attacker. `apply_reflect_burst` works out
 * the amount, finds the centre, plays the effect there and then damages the living members of one
 * group within the radius. Distances run between hurt areas where they exist, else between the
 * nodes' own positions. Enemies and players take separate paths, as their checks and damage calls
 * differ.
 */
#include "src/scenes/effects/thorns/thorns_effect_vfx.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"

namespace {

bool valid(const Node* n) { return n != nullptr && is_instance_valid(n) && !n->is_queued_for_deletion(); }

Vector2 player_hurt_pos(Node* player) {
    if (auto* hurt = dynamic_cast<Node2D*>(player->get_node_or_null("HurtArea2D")); hurt != nullptr)
        return hurt->get_global_position();
    auto* body = dynamic_cast<Node2D*>(player);
    return body != nullptr ? body->get_global_position() : Vector2();
}

// Kept between bursts, so a burst does not allocate once warm.
std::vector<ObjectID>& burst_scratch() {
    static std::vector<ObjectID> ids;
    return ids;
}

} // namespace

// Rounds down, but gives at least 1 for a positive hit and ratio: 10 x 0.25 = 2.5 gives 2, and 3 x
// 0.1 = 0.3 gives 1. The negated test also turns a NaN ratio into 0.
int64_t ThornsEffectVfx::compute_reflect_damage(int64_t damage_dealt, double reflect_ratio) {
    if (damage_dealt <= 0 || !(reflect_ratio > 0.0)) return 0;
    const double raw = std::floor(double(damage_dealt) * reflect_ratio);
    // As a double the int64 maximum rounds up to 2^63, so `>=` also stops that value, which the
    // cast below could not represent. An infinite product gets the maximum too.
    if (!std::isfinite(raw) || raw >= double(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return std::max<int64_t>(1, int64_t(raw));
}

// Prefers the hurt area to the body for enemies and players; other 2D nodes give their own
// position. A zero vector means that there is none, which a caller cannot tell from the world
// origin.
Vector2 ThornsEffectVfx::resolve_attacker_world_pos(Node* attacker) {
    if (!valid(attacker)) return {};
    if (auto* enemy = dynamic_cast<Enemy*>(attacker)) {
        Node2D* hurt = enemy->get_hurt_area();
        if (hurt != nullptr && is_instance_valid(hurt)) return hurt->get_global_position();
        return enemy->get_global_position();
    }
    if (dynamic_cast<PlayerBody*>(attacker) != nullptr) return player_hurt_pos(attacker);
    if (auto* n2d = dynamic_cast<Node2D*>(attacker)) return n2d->get_global_position();
    return {};
}

Node* ThornsEffectVfx::play_at(Vector2 world_position, Node* scene_host) {
    if (!valid(scene_host)) return nullptr;
    Node* parent = nullptr;
    // For an enemy or player the effect goes under the body's parent, so it neither moves with the
    // body nor is freed with it. Other hosts, or a parent outside the tree, fall back to the
    // current scene.
    if (dynamic_cast<PlayerBody*>(scene_host) != nullptr || dynamic_cast<Enemy*>(scene_host) != nullptr) {
        Node* p = scene_host->get_parent();
        if (valid(p) && p->is_inside_tree()) parent = p;
    }
    if (parent == nullptr) {
        SceneTree* tree = scene_host->get_tree();
        Node* current = tree != nullptr ? tree->get_current_scene() : nullptr;
        if (valid(current) && current->is_inside_tree()) parent = current;
    }
    if (parent == nullptr) return nullptr;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(SCENE_PATH);
    if (!made) return nullptr;
    Node* node = parent->add_child(std::move(made));
    if (!node->is_inside_tree()) {
        node->queue_free();
        return nullptr;
    }
    if (auto* n2d = dynamic_cast<Node2D*>(node)) {
        // Set after joining the parent, because a global position depends on the parent's
        // transform.
        n2d->set_global_position(world_position + WORLD_POSITION_OFFSET);
        n2d->set_scale(WORLD_SCALE);
        n2d->set_z_index(WORLD_Z_INDEX);
    }
    return node;
}

int ThornsEffectVfx::apply_reflect_burst(Node* vfx_host, int64_t damage_dealt, double reflect_ratio, Node* attacker,
                                         const char* target_group, Node* thorns_source) {
    const int64_t damage = compute_reflect_damage(damage_dealt, reflect_ratio);
    if (damage <= 0 || !valid(vfx_host) || !vfx_host->is_inside_tree()) return 0;
    if (!valid(attacker)) return 0;
    Vector2 centre = resolve_attacker_world_pos(attacker);
    // A centre near zero may mean that no position was found or that the attacker stands at the
    // origin. The node's own position settles both, and an attacker without one ends the burst
    // before the effect plays.
    if (centre.is_zero_approx()) {
        auto* n2d = dynamic_cast<Node2D*>(attacker);
        if (n2d == nullptr) return 0;
        centre = n2d->get_global_position();
    }
    play_at(centre, vfx_host);

    const double radius = EquipAffix::get_legendary_thorns_radius_px();
    const double radius_sq = radius * radius;
    SceneTree* tree = vfx_host->get_tree();
    // The effect has been played by now, so a null group, or one that matches neither branch
    // below, still shows it and answers 0.
    if (tree == nullptr || target_group == nullptr) return 0;
    int struck = 0;
    if (std::strcmp(target_group, GameGroups::ENEMY) == 0) {
        // First the members within the radius (one cast each, no damage yet), then the damage by id: a
        // death in the burst may change the group.
        std::vector<ObjectID>& inside = burst_scratch();
        inside.clear();
        // A member's hurt area sits close to its body: a body farther than the radius and that slack cannot
        // be inside, which spares the casts below for most of a crowd.
        const double coarse = radius + HURT_AREA_SLACK_PX;
        const double coarse_sq = coarse * coarse;
        for (Node* n : tree->get_group_members(GameGroups::ENEMY)) {
            if (n->is_queued_for_deletion()) continue;
            // Squared distances spare a square root, and the kind test guards the static cast.
            if (n->is_kind(Node::KIND_NODE_2D) &&
                double((static_cast<Node2D*>(n)->get_global_position() - centre).length_squared()) > coarse_sq)
                continue;
            Vector2 at;
            if (auto* enemy = dynamic_cast<Enemy*>(n)) {
                Node2D* hurt = enemy->get_hurt_area();
                at = hurt != nullptr ? hurt->get_global_position() : enemy->get_global_position();
            } else if (auto* n2d = dynamic_cast<Node2D*>(n)) {
                auto* hurt = dynamic_cast<Node2D*>(n->get_node_or_null("HurtArea2D"));
                at = hurt != nullptr ? hurt->get_global_position() : n2d->get_global_position();
            } else {
                continue;
            }
            // Exactly on the radius counts as inside.
            if (double((at - centre).length_squared()) <= radius_sq) inside.push_back(n->get_instance_id());
        }
        for (ObjectID id : inside) {
            Node* n = dynamic_cast<Node*>(ObjectDB::get_instance(id));
            // Damage to an earlier target may have freed this one or queued it for deletion, so
            // each id is looked up again just before use.
            if (n == nullptr || n->is_queued_for_deletion()) continue;
            auto* as_enemy = dynamic_cast<Enemy*>(n);
            CombatDamageTarget* target = as_enemy;
            // Stays true for a member that does not implement DamageableTarget; the target and
            // health checks below still apply to it.
            bool damageable = true;
            HealthComponent* health = nullptr;
            if (as_enemy != nullptr) {
                damageable = as_enemy->is_damageable();
                health = as_enemy->health_component;
            } else {
                target = dynamic_cast<CombatDamageTarget*>(n);
                if (auto* d = dynamic_cast<DamageableTarget*>(n)) damageable = d->is_damageable();
            }
            if (target == nullptr || !damageable) continue;
            if (health == nullptr)
                health = dynamic_cast<HealthComponent*>(n->get_node_or_null(HealthComponent::NODE_NAME));
            if (health == nullptr || health->get_current_health() <= 0) continue;
            // A copy per target, so the mirror challenge factor does not carry over to the next
            // one.
            int64_t amount = damage;
            if (as_enemy != nullptr && as_enemy->is_mirror_challenge())
                amount = int64_t(std::floor(double(damage) * MIRROR_CHALLENGE_THORNS_MULT));
            target->take_damage(amount, false);
            // Counts the damage calls made, not the health lost.
            ++struck;
        }
    } else if (std::strcmp(target_group, GameGroups::PLAYER) == 0) {
        for (Node* n : tree->get_nodes_in_group(GameGroups::PLAYER)) {
            auto* player = dynamic_cast<Player*>(n);
            if (!valid(player) || !player->can_take_damage) continue;
            auto* health = dynamic_cast<HealthComponent*>(n->get_node_or_null(HealthComponent::NODE_NAME));
            if (health == nullptr || health->get_current_health() <= 0) continue;
            if (double((player_hurt_pos(player) - centre).length_squared()) > radius_sq) continue;
            // A source that is gone or queued for deletion is passed as null, and the player is
            // still hurt.
            player->take_damage(damage, PLAYER_INVINCIBLE_SEC, false, valid(thorns_source) ? thorns_source : nullptr);
            ++struck;
        }
    }
    return struck;
}
