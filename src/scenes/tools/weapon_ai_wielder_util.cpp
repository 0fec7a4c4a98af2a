/*
 * Tells who holds a tool by group membership and casts, then routes hit credit, weapon skill
 * cooldowns and attack speed to the player, the player manager or the wielder's own
 * AiWeaponWielder interface. No state is kept here, so each call classifies the wielder afresh.
 * The remaining functions find the player, a target and an aim point from the scene as it stands
 * at the call.
 */
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

#include <limits>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {

// A node queued for deletion still has its memory until the queue is flushed, but counts as gone
// here. The null test has to come first, as the last call needs a live object.
bool valid(const Node* node) { return node != nullptr && is_instance_valid(node) && !node->is_queued_for_deletion(); }

} // namespace

bool WeaponAiWielderUtil::is_raid_defender(const Node* wielder) {
    return valid(wielder) && wielder->is_in_group(GameGroups::RAID_DEFENDER);
}

bool WeaponAiWielderUtil::is_justice_summon(const Node* wielder) {
    if (!valid(wielder)) return false;
    // AiWeaponWielder does not derive from Node, so this cross-cast needs dynamic_cast. Its answer
    // is final: a clone that says false is not asked again as an Enemy.
    if (auto* ai = dynamic_cast<const AiWeaponWielder*>(wielder)) return ai->is_justice_summon();
    if (auto* enemy = dynamic_cast<const Enemy*>(wielder)) return enemy->is_justice_summon();
    return false;
}

PlayerBody* WeaponAiWielderUtil::as_player(Node* wielder) {
    if (!valid(wielder)) return nullptr;
    return dynamic_cast<PlayerBody*>(wielder);
}

void WeaponAiWielderUtil::assign_weapon_hit_source(HitArea2D* hit_area, Node* wielder) {
    if (hit_area == nullptr || !valid(wielder)) return;
    // Each branch sets one mark and clears the other, so an area handed to a new kind of wielder
    // does not keep the former source. A valid wielder that matches no branch leaves both marks as
    // they were.
    if (is_justice_summon(wielder)) {
        hit_area->set_attacking_player(nullptr);
        hit_area->set_meta(HitArea2D::RAID_DEFENDER_SOURCE_META, wielder->get_instance_id());
    } else if (as_player(wielder) != nullptr) {
        hit_area->set_attacking_player(wielder);
        hit_area->remove_meta(HitArea2D::RAID_DEFENDER_SOURCE_META);
    } else if (is_raid_defender(wielder)) {
        hit_area->set_attacking_player(nullptr);
        hit_area->set_meta(HitArea2D::RAID_DEFENDER_SOURCE_META, wielder->get_instance_id());
    }
}

bool WeaponAiWielderUtil::can_use_weapon_skill(Node* wielder, const ItemDataTool* tool_data) {
    if (tool_data == nullptr) return false;
    // A null or invalid wielder is no raid defender, so it falls through to the player manager. A
    // raid defender without the AiWeaponWielder interface is refused.
    if (is_raid_defender(wielder)) {
        auto* ai = dynamic_cast<AiWeaponWielder*>(wielder);
        return ai != nullptr && ai->can_ai_use_weapon_skill();
    }
    auto* manager = autoload<PlayerManager>();
    return manager == nullptr || manager->can_use_weapon_skill_for(tool_data);
}

void WeaponAiWielderUtil::notify_weapon_skill_used(Node* wielder, const ItemDataTool* tool_data,
                                                   double cooldown_seconds) {
    // Has to split the same way as can_use_weapon_skill(), so the cooldown lands on the clock that
    // is asked next time. The return keeps a defender's cooldown off the player's clock even when
    // the cast fails.
    if (is_raid_defender(wielder)) {
        if (auto* ai = dynamic_cast<AiWeaponWielder*>(wielder)) ai->notify_ai_weapon_skill_used(cooldown_seconds);
        return;
    }
    if (auto* manager = autoload<PlayerManager>()) manager->notify_weapon_skill_used(tool_data, cooldown_seconds);
}

double WeaponAiWielderUtil::get_attack_speed_multiplier(Node* wielder) {
    if (!valid(wielder)) return 1.0;
    if (PlayerBody* player = as_player(wielder)) return player->get_attack_speed_multiplier();
    if (is_raid_defender(wielder)) {
        if (auto* ai = dynamic_cast<AiWeaponWielder*>(wielder)) return ai->get_ai_attack_speed_multiplier();
    }
    return 1.0;
}

PlayerBody* WeaponAiWielderUtil::current_player() {
    if (auto* manager = autoload<PlayerManager>()) {
        // A body already queued for deletion is passed over, and the group lookup below gets its
        // turn.
        if (auto* body = dynamic_cast<PlayerBody*>(manager->get_player()); body != nullptr && valid(body)) return body;
    }
    SceneTree* tree = SceneTree::get_singleton();
    if (tree == nullptr) return nullptr;
    auto* body = dynamic_cast<PlayerBody*>(tree->get_first_node_in_group(GameGroups::PLAYER));
    return valid(body) ? body : nullptr;
}

Node2D* WeaponAiWielderUtil::find_nearest_enemy_within(const Node2D* around, double range) {
    // Written as a negated comparison so that a NaN range is rejected along with zero and negative
    // ones.
    if (around == nullptr || !around->is_inside_tree() || !(range > 0.0)) return nullptr;
    const Vector2 from = around->get_global_position();
    const double limit = range * range;
    double best_d2 = std::numeric_limits<double>::infinity();
    Node2D* best = nullptr;
    for (Node* node : around->get_tree()->get_nodes_in_group(GameGroups::ENEMY)) {
        auto* enemy = dynamic_cast<Node2D*>(node);
        if (!valid(enemy)) continue;
        // Both filters apply only where the part exists: an enemy with neither a DamageableTarget
        // interface nor a HealthComponent child stays a candidate.
        if (auto* d = dynamic_cast<DamageableTarget*>(enemy); d != nullptr && !d->is_damageable()) continue;
        if (auto* h = dynamic_cast<HealthComponent*>(enemy->get_node_or_null("HealthComponent"));
            h != nullptr && h->get_current_health() <= 0)
            continue;
        const double d2 = double((enemy->get_global_position() - from).length_squared());
        // Squared lengths spare the root. With range 100 the limit is 10000, and an enemy offset
        // by (60, 80) gives 3600 + 6400 = 10000, which still counts. On equal distances the
        // earlier node in group order stays.
        if (d2 <= limit && d2 < best_d2) {
            best_d2 = d2;
            best = enemy;
        }
    }
    return best;
}

Vector2 WeaponAiWielderUtil::get_enemy_aim_point(const Node2D* enemy) {
    if (enemy == nullptr) return {};
    if (auto* hurt = dynamic_cast<Node2D*>(enemy->get_node_or_null("HurtArea2D"))) {
        for (Node* child : hurt->get_children())
            if (auto* shape = dynamic_cast<CollisionShape2D*>(child)) return shape->get_global_position();
        return hurt->get_global_position();
    }
    if (auto* marker = dynamic_cast<Node2D*>(enemy->get_node_or_null("DamageSpawningPoint")))
        return marker->get_global_position();
    // Y grows downwards, so an enemy at (100, 200) is aimed at (100, 184).
    return enemy->get_global_position() + Vector2(0.0f, -16.0f);
}
