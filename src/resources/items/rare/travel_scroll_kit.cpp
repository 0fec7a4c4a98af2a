/*
 * Walks from a player to its scene tree and searches the game group for the Game node.
 */
#include "src/resources/items/rare/travel_scroll_kit.hpp"

#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/levels/main_scene/game.hpp"

namespace TravelScrollKit {
Game* game_for(PlayerBody* player) {
    // The tests run left to right, so is_inside_tree is called only on a valid, non-null player.
    if (player == nullptr || !is_instance_valid(player) || !player->is_inside_tree()) return nullptr;
    SceneTree* tree = player->get_tree();
    if (tree == nullptr) return nullptr;
    for (Node* node : tree->get_nodes_in_group(GameGroups::GAME))
        if (auto* game = dynamic_cast<Game*>(node)) return game;
    return nullptr;
}
} // namespace TravelScrollKit
