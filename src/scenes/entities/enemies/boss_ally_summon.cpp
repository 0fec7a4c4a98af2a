/*
 * Steers a boss that fights for a player by choosing whom it follows or attacks. tick_hunt is the
 * per-frame entry: it checks the owner, updates the leash and, when the retarget countdown has run
 * out, writes the nearest suitable enemy or the owner into the boss as its target. Distances for
 * the hunt are measured from the owner, so the fighting area moves along with the player. The
 * collision methods separately put the boss's areas on the player's side.
 */
#include "src/scenes/entities/enemies/boss_ally_summon.hpp"

#include <limits>

#include "engine/scene/scene_tree.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"

PlayerBody* BossAllySummon::get_owner() const {
    PlayerBody* o = owner.get();
    // An owner queued for deletion still resolves through the weak reference, so it is ruled out
    // here.
    return o != nullptr && !o->is_queued_for_deletion() ? o : nullptr;
}

double BossAllySummon::distance_to_owner(const Enemy& boss) const {
    PlayerBody* o = get_owner();
    if (o == nullptr) return std::numeric_limits<double>::infinity();
    return double(boss.get_global_position().distance_to(o->get_global_position()));
}

void BossAllySummon::update_leash(const Enemy& boss, double recall) {
    if (!ally_mode || !has_owner()) {
        leashed = false;
        return;
    }
    const double d = distance_to_owner(boss);
    // Between the two limits the state is kept, which stops flickering at the edge. With recall
    // 400 the leash sets at 401, holds at 300 and clears at 200.
    if (d > recall)
        leashed = true;
    else if (d <= recall * 0.5)
        leashed = false;
}

bool BossAllySummon::tick_hunt(Enemy& boss, double delta, double recall, double combat_radius, double retarget_sec) {
    if (!ally_mode) return true;
    PlayerBody* o = get_owner();
    if (o == nullptr) {
        boss.queue_free();
        // After false the caller must end its frame, as the boss is queued for deletion.
        return false;
    }
    update_leash(boss, recall);
    if (leashed) {
        boss.set_player(o);
        // A zero countdown makes the first tick after the leash clears search at once.
        retarget_cd = 0.0;
        return true;
    }
    retarget_cd -= delta;
    // A delta of zero or less skips the wait and forces a search now.
    if (delta > 0.0 && retarget_cd > 0.0) return true;
    retarget_cd = retarget_sec;
    Enemy* found = nearest_enemy(boss, o->get_global_position(), combat_radius);
    boss.set_player(found != nullptr ? static_cast<Node2D*>(found) : static_cast<Node2D*>(o));
    return true;
}

bool BossAllySummon::target_is_huntable(const Enemy& boss, double combat_radius) const {
    // While the boss follows its owner the target is no Enemy, so the cast fails and the answer is
    // false.
    auto* target = dynamic_cast<Enemy*>(boss.get_player());
    PlayerBody* o = get_owner();
    if (target == nullptr || o == nullptr || target->is_queued_for_deletion()) return false;
    return double(target->get_global_position().distance_to(o->get_global_position())) <= combat_radius;
}

Enemy* BossAllySummon::nearest_enemy(const Enemy& self, Vector2 from, double radius) {
    SceneTree* tree = self.get_tree();
    if (tree == nullptr) return nullptr;
    Enemy* best = nullptr;
    double best_sq = radius * radius;
    for (Node* n : tree->get_group_members(GameGroups::ENEMY)) {
        auto* e = dynamic_cast<Enemy*>(n);
        if (e == nullptr || e == &self || e->is_queued_for_deletion() || !e->is_damageable()) continue;
        const double dsq = double(e->get_global_position().distance_squared_to(from));
        if (dsq <= best_sq) {
            best_sq = dsq;
            best = e;
        }
    }
    return best;
}

void BossAllySummon::make_ally_hit_area(HitArea2D* area, PlayerBody* o) {
    if (area == nullptr) return;
    area->set_collision_layer(PhysicsLayers::PLAYER_HITS);
    area->set_collision_mask(PhysicsLayers::ENEMY_HURT);
    area->set_attacking_player(o);
}

void BossAllySummon::apply_ally_collision(Enemy& boss) const {
    if (HurtArea2D* hurt = boss.hurt_area) {
        hurt->set_collision_layer(PhysicsLayers::PLAYER_HURT);
        // With an empty mask the area detects nothing itself; staying monitorable on its layer is
        // what lets attacks find it.
        hurt->set_collision_mask(0);
        hurt->set_monitoring(true);
        hurt->set_monitorable(true);
    }
    make_ally_hit_area(boss.hit_area, get_owner());
    // The body neither blocks nor is blocked, so the free-point and contact queries in
    // BossConventions return their goal unchanged.
    boss.set_collision_layer(0);
    boss.set_collision_mask(0);
}
