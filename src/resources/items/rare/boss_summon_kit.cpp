/*
 * Provides the shared steps of a boss summon: check the player, clear old allies, spawn and place
 * the boss, and keep a cooldown time. Callers run the check first, since spawning reads the
 * player's position without testing the pointer. Cooldown times are metadata on the tree's root,
 * one entry per key, so they belong to no single player or level.
 */
#include "src/resources/items/rare/boss_summon_kit.hpp"

#include <algorithm>

#include "engine/core/time.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/tools/special/enemy_spawn_service.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace BossSummonKit {

bool can_summon_now(PlayerBody* player) {
    if (player == nullptr || !is_instance_valid(player) || player->is_queued_for_deletion()) return false;
    // Without a player manager these two checks are skipped and a valid player may summon.
    if (PlayerManager* manager = autoload<PlayerManager>()) {
        if (manager->is_main_menu_context || manager->is_player_dead) return false;
    }
    return true;
}

Enemy* spawn_boss(PlayerBody* player, const std::string& scene, const char* boss_class, Vector2 offset) {
    Node2D* made = EnemySpawnService::spawn_enemy_at_player(scene, player);
    if (made == nullptr) return nullptr;
    auto* boss = dynamic_cast<Enemy*>(made);
    if (boss == nullptr || boss->get_class() != boss_class) {
        // Freed through `made`, because `boss` is null when the cast fails.
        made->queue_free();
        return nullptr;
    }
    boss->set_global_position(player->get_global_position() + offset);
    return boss;
}

void remove_allies(PlayerBody* player, Node* registered, const char* ally_group) {
    // The registered ally goes first, even with a null player; the group pass then skips nodes
    // already queued.
    if (registered != nullptr && is_instance_valid(registered) && !registered->is_queued_for_deletion())
        registered->queue_free();
    if (player == nullptr || !player->is_inside_tree()) return;
    SceneTree* tree = player->get_tree();
    if (tree == nullptr) return;
    for (Node* ally : tree->get_nodes_in_group(ally_group))
        if (ally != nullptr && !ally->is_queued_for_deletion()) ally->queue_free();
}

namespace {
Node* clock_holder() {
    SceneTree* tree = SceneTree::get_singleton();
    return tree != nullptr ? tree->get_root() : nullptr;
}
} // namespace

// Without a root, or with a value of another type, the answer is 0, which a cooldown check takes
// as ready; negative values also become 0.
uint64_t ready_msec(const char* key) {
    Node* root = clock_holder();
    if (root == nullptr) return 0;
    const Variant v = root->get_meta(key, Variant(int64_t(0)));
    return v.is<int64_t>() ? uint64_t(std::max<int64_t>(0, v.get<int64_t>())) : 0;
}

void set_ready_msec(const char* key, uint64_t msec) {
    if (Node* root = clock_holder()) root->set_meta(key, Variant(int64_t(msec)));
}

uint64_t now_msec() { return Time::get_ticks_msec(); }

} // namespace BossSummonKit
