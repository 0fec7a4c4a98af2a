/*
 * Finds the game scene through the player and leaves the whole level change to it.
 */
#include "src/resources/items/rare/mysterious_cave_scroll_service.hpp"

#include "src/resources/items/rare/travel_scroll_kit.hpp"
#include "src/scenes/levels/main_scene/game.hpp"

void MysteriousCaveScrollService::enter_cave(PlayerBody* player) {
    if (Game* game = TravelScrollKit::game_for(player)) game->go_to_mysterious_cave();
}
