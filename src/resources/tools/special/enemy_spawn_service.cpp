#include "src/resources/tools/special/enemy_spawn_service.hpp"

#include <memory>

#include "engine/core/log.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

Node* EnemySpawnService::find_spawn_parent(Node2D* player) {
    if (player == nullptr) return nullptr;
    for (Node* at = player->get_parent(); at != nullptr; at = at->get_parent()) {
        if (Node* ysort = at->find_child("YSort", false)) return ysort;
        if (at->is_in_group(GameGroups::YSORT)) return at;
    }
    if (Node* parent = player->get_parent()) return parent;
    SceneTree* tree = player->get_tree();
    return tree != nullptr ? tree->get_first_node_in_group(GameGroups::YSORT) : nullptr;
}

Node2D* EnemySpawnService::spawn_enemy_at_player(const std::string& enemy_scene, Node2D* player) {
    if (enemy_scene.empty() || player == nullptr || !is_instance_valid(player) || player->is_queued_for_deletion())
        return nullptr;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(enemy_scene);
    if (!made) return nullptr;
    // Only enemies take part: an `Enemy`, or a 2D node that joined the group "enemy" when it was made.
    // Anything else made from the path is dropped (it never entered the tree).
    auto* body = dynamic_cast<Node2D*>(made.get());
    auto* enemy = dynamic_cast<Enemy*>(made.get());
    if (body == nullptr || (enemy == nullptr && !made->is_in_group(GameGroups::ENEMY))) {
        push_warning("EnemySpawnService: " + enemy_scene + " is not an enemy scene");
        return nullptr;
    }
    Node* parent = find_spawn_parent(player);
    if (parent == nullptr) return nullptr;
    // Placed before it enters, so its first frame (and its spawn point) is at the player.
    const Vector2 at = player->get_global_position();
    if (auto* parent_2d = dynamic_cast<Node2D*>(parent))
        body->set_position(parent_2d->to_local(at));
    else
        body->set_position(at);
    parent->add_child(std::move(made));
    body->set_z_index(1);
    // Straight to idle: no spawn animation, and it stands still until the game resumes.
    if (enemy != nullptr) enemy->switch_state(Enemy::State::IDLE);
    return body;
}
