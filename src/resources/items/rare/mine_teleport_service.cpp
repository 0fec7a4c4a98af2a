/*
 * Resolves the game scene from the player and leaves the reading of the kind text to it.
 */
#include "src/resources/items/rare/mine_teleport_service.hpp"

#include "src/resources/items/rare/travel_scroll_kit.hpp"
#include "src/scenes/levels/main_scene/game.hpp"

void MineTeleportService::enter_mine(PlayerBody* player, const std::string& mine_kind) {
    if (Game* game = TravelScrollKit::game_for(player)) game->go_to_mine(mine_kind);
}
