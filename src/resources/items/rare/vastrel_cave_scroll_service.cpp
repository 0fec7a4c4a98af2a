/*
 * Finds the game scene through TravelScrollKit and asks it for the Vastrel cave, if found.
 */
#include "src/resources/items/rare/vastrel_cave_scroll_service.hpp"

#include "src/resources/items/rare/travel_scroll_kit.hpp"
#include "src/scenes/levels/main_scene/game.hpp"

void VastrelCaveScrollService::enter_cave(PlayerBody* player) {
    if (Game* game = TravelScrollKit::game_for(player)) game->go_to_vastrel_cave();
}
