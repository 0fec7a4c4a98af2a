/*
 * Picks the player node afresh on each call, passing over a candidate that is outside the tree or
 * queued for deletion.
 */
#include "src/scripts/hud_player.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace HudPlayer {

Node* resolve(const Node* from) {
    // A null `from`, or one outside a tree, falls back to the singleton tree.
    SceneTree* tree = from && from->get_tree() ? from->get_tree() : SceneTree::get_singleton();
    if (tree == nullptr) return nullptr;
    auto* manager = autoload<PlayerManager>();
    if (manager != nullptr) {
        auto* body = dynamic_cast<Node*>(manager->get_player());
        if (body != nullptr && body->is_inside_tree() && !body->is_queued_for_deletion()) return body;
    }
    // Only the group's first node is tried; if it is unfit the answer is null.
    Node* first = tree->get_first_node_in_group(GameGroups::PLAYER);
    if (first != nullptr && first->is_inside_tree() && !first->is_queued_for_deletion()) return first;
    return nullptr;
}

} // namespace HudPlayer
