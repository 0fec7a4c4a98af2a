/*
 * Finds the game scene through TravelScrollKit and asks it for the terror cave, if found.
 */
#include "src/resources/items/rare/terror_cave_scroll_service.hpp"

#include "src/resources/items/rare/travel_scroll_kit.hpp"
#include "src/scenes/levels/main_scene/game.hpp"

void TerrorCaveScrollService::enter_cave(PlayerBody* player) {
    if (Game* game = TravelScrollKit::game_for(player)) game->go_to_terror_cave();
}
